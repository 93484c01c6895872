/*
 * Converts nothing: writes one line to `err` and returns 1.
 */
#include "app/from_dos.h"

namespace karvent {

int convert_from_dos(const std::optional<std::string>&, std::ostream&, std::ostream& err) {
  err << "karvent: --from-dos is not built yet\n";
  return 1;
}

}  // namespace karvent
