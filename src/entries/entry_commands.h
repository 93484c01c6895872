// SPDX-License-Identifier: MIT
// The commands that work on entry texts, one file each.
#pragma once

namespace karvent {

struct Program;

void edit_entry(Program& program);          // E   edit_entry.cc
void view_entry(Program& program);          // V   view_entry.cc
void update_description(Program& program);  // DU  update_description.cc
void copy_entry(Program& program);          // C   copy_entry.cc
void move_entry(Program& program);          // M   move_entry.cc
void import_file(Program& program);         // I   import_file.cc
void export_entry(Program& program);        // X   export_entry.cc
void kill_entry(Program& program);          // K   kill_entry.cc
void initialise_index(Program& program);    // SET initialise_index.cc
void bring_back_version(Program& program);  // R   bring_back_version.cc

}  // namespace karvent
