#pragma once

namespace karvent {

struct Program;

// DIR: makes one of the five configured data directories the current one and
// opens its index file.
void switch_data_directory(Program& program);

// The current data directory becomes data directory k (1 to 5): new archive
// path, the index closed and opened there.
void enter_data_directory(Program& program, int k);

}  // namespace karvent
