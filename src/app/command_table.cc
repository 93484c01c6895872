// SPDX-License-Identifier: MIT
#include "app/command_table.h"

#include "app/data_directory_switch.h"
#include "app/dos_command.h"
#include "app/help_screen.h"
#include "catalogue/program.h"
#include "entries/entry_commands.h"
#include "screen/paging.h"
#include "search/description_search.h"
#include "search/find_in_texts.h"

namespace karvent {
namespace {

void quit(Program& program) { program.quit = true; }

// The table counts itself: a command is its file and one line here.
constexpr Command kCommands[] = {
    {"D", page_down},
    {"U", page_up},
    {"N", choose_first_shown_number},
    {"E", edit_entry},
    {"V", view_entry},
    {"DU", update_description},
    {"C", copy_entry},
    {"M", move_entry},
    {"S", search_descriptions},
    {"I", import_file},
    {"X", export_entry},
    {"K", kill_entry},
    {"SET", initialise_index},
    {"DIR", switch_data_directory},
    {"O", run_dos_command},
    {"H", show_help},
    {"Q", quit},
    // Beyond the commands of the prompt and the help screen: finds a word in
    // the texts, and brings back an earlier version of one.
    {"F", find_in_texts},
    {"R", bring_back_version},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

}  // namespace karvent
