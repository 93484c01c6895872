// SPDX-License-Identifier: MIT
// The data archive of each data directory the configuration names, as
// --from-dos finds it: known by its first bytes, each once, and what is
// missing beside it (an index, an archive) named.
#pragma once

#include "setup/from_dos_plan.h"

namespace karvent {

// Fills plan.archives with the archives to convert, and plan.problems and
// plan.notes with what is in the way.
void plan_archives(Plan& plan);

// Where one archive must stay as it is (see Plan::must_stay), every
// archive of another format than zip stays too, and so do lines 3 and 4:
// one pair of lines serves all the data directories.
void keep_every_kind_where_one_must_stay(Plan& plan);

// Fails, naming the package, where a tool the archives need is missing.
void require_tools(const Plan& plan);

}  // namespace karvent
