#pragma once
// The korridon-map command line: reads the arguments, answers --help and --version, and runs
// check, normalize or render.

#include <cstdio>

// argv holds the arguments as the bytes they are. Returns the exit status.
int RunMapTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
