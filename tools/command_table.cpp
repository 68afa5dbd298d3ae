// The commands of korridon-map, one row each; the help lists them in this order. A new command
// is a file of its own that defines its CommandInfo, and a row here.

#include "command.h"

extern const CommandInfo CHECK_COMMAND;
extern const CommandInfo NORMALIZE_COMMAND;
extern const CommandInfo RENDER_COMMAND;
extern const CommandInfo EXPORT_COMMAND;
extern const CommandInfo IMPORT_COMMAND;

namespace {

const CommandInfo* const COMMANDS[] = {
    &CHECK_COMMAND, &NORMALIZE_COMMAND, &RENDER_COMMAND, &EXPORT_COMMAND, &IMPORT_COMMAND,
};

}  // namespace

std::span<const CommandInfo* const> Commands() {
    return COMMANDS;
}

// Words that gather commands ("korridon-map GROUP COMMAND"); none yet.
std::span<const GroupInfo> Groups() {
    return {};
}
