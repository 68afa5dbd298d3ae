#pragma once
// The korridon-map command line: builds the parser from the table of commands, answers --help
// and --version, turns every parse problem into one usage line, and runs the command.

#include <cstdio>

// argv holds the arguments as the bytes they are. Returns the exit status.
int RunMapTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
