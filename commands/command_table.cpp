// The commands of korridon-map, one row each; the help lists them in this order. A new command
// is a file of its own that defines its CommandInfo, and a row here.

#include "command.h"

extern const CommandInfo CHECK_COMMAND;
extern const CommandInfo NORMALIZE_COMMAND;
extern const CommandInfo RENDER_COMMAND;
extern const CommandInfo DIFF_COMMAND;
extern const CommandInfo MERGE_COMMAND;
extern const CommandInfo SHEET_CHECK_COMMAND;
extern const CommandInfo SHEET_PREVIEW_COMMAND;
extern const CommandInfo SHEET_CONVERT_COMMAND;
extern const CommandInfo EXPORT_COMMAND;
extern const CommandInfo IMPORT_COMMAND;
extern const CommandInfo SETUP_GIT_COMMAND;

namespace {

const CommandInfo* const COMMANDS[] = {
    &CHECK_COMMAND,       &NORMALIZE_COMMAND,     &RENDER_COMMAND,        &EXPORT_COMMAND,
    &IMPORT_COMMAND,      &DIFF_COMMAND,          &MERGE_COMMAND,         &SETUP_GIT_COMMAND,
    &SHEET_CHECK_COMMAND, &SHEET_PREVIEW_COMMAND, &SHEET_CONVERT_COMMAND,
};

constexpr GroupInfo GROUPS[] = {
    {"sheet", "check, preview and make sprite sheets"},
};

}  // namespace

std::span<const CommandInfo* const> Commands() {
    return COMMANDS;
}

// Words that gather commands ("korridon-map GROUP COMMAND").
std::span<const GroupInfo> Groups() {
    return GROUPS;
}
