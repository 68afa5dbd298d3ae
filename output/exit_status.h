#pragma once
// korridon-map's exit codes, the same for every command and for the libraries that answer for one.

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_FOUND = 1;    // a diagnostic, a file that would change, a refused file
constexpr int EXIT_TROUBLE = 2;  // a usage error, a file that could not be read or written
