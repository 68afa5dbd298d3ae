#pragma once
// Where a command's output goes: a file named by the user, or standard output for "-".

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes bytes to output ("-" is the out stream). On failure says so on err, naming the output,
// and returns EXIT_TROUBLE; otherwise EXIT_CLEAN.
int WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& output, std::FILE* out,
                    std::FILE* err);
