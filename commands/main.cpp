// korridon-map: checks, normalizes, renders, compares and merges Korridon map files, takes them to
// and from Tiled, and makes sprite sheets, from the command line.

#include <csignal>
#include <cstdio>
#include <new>

#include "commands.h"
#include "map_tool.h"
#include "output_file.h"

namespace {

// Whatever a command said on standard output must have reached it, or the status says it did
// not: each command flushes and reports its own output, and this holds for whatever one missed.
// Standard error cannot be told about itself; a message lost there still fails the run.
int CheckStreamsAtExit(int status) {
    if (status != EXIT_TROUBLE && FlushOut(stdout, stderr) != EXIT_CLEAN) {
        status = EXIT_TROUBLE;
    }
    if (std::fflush(stderr) != 0 || std::ferror(stderr) != 0) {
        status = EXIT_TROUBLE;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails like one on a full disk instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    // Each command catches its own; this is for the command line's parsing and whatever else.
    int status = EXIT_TROUBLE;
    try {
        status = RunMapTool(argc, argv, stdout, stderr);
    } catch (const std::bad_alloc&) {
        status = ReportOutOfMemory(stderr);
    }
    return CheckStreamsAtExit(status);
}
