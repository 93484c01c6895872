#pragma once

namespace karvent {

struct Program;

// S: lists the entries whose descriptions hold a text, 14 hits a screen.
void search_descriptions(Program& program);

}  // namespace karvent
