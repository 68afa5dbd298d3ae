// korridon-map: checks, normalizes and renders Korridon map files from the command line.

#include "map_tool.h"

int main(int argc, char** argv) {
    return RunMapTool(argc, argv, stdout, stderr);
}
