// Writes korridon-map's bash completion, made from its table of commands, to standard output;
// the build runs it, so the completion cannot drift from the commands.

#include <cstdio>

#include "command.h"

int main() {
    const std::string script = BashCompletion();
    return std::fputs(script.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
