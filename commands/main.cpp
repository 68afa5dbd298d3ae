// korridon-map: checks, normalizes, renders, compares and merges Korridon map files, takes them to
// and from Tiled, and makes sprite sheets, from the command line.

#include <csignal>
#include <new>

#include "commands.h"
#include "map_tool.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails like one on a full disk instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    // Each command catches its own; this is for the command line's parsing and whatever else.
    try {
        return RunMapTool(argc, argv, stdout, stderr);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(stderr);
    }
}
