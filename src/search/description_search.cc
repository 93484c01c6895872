#include "search/description_search.h"

namespace karvent {

// Not built yet: the command loop redraws as for an unrecognised reply.
void search_descriptions(Program&) {}

}  // namespace karvent
