/*
 * Creates nothing: writes one line to `err` and returns 1.
 */
#include "app/init_catalogue.h"

namespace karvent {

int init_catalogue(std::ostream&, std::ostream& err) {
  err << "karvent: --init is not built yet\n";
  return 1;
}

}  // namespace karvent
