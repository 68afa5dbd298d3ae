// korridon-map: checks, normalizes and renders Korridon map files from the command line.

#include <csignal>

#include "map_tool.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails like one on a full disk instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    return RunMapTool(argc, argv, stdout, stderr);
}
