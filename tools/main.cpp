// korridon-map: checks, normalizes, renders, compares and merges Korridon map files, and makes
// sprite sheets, from the command line.

#include "map_tool.h"

int main(int argc, char** argv) {
    return RunMapTool(argc, argv, stdout, stderr);
}
