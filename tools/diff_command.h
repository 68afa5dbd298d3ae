#pragma once
// korridon-map diff: the cells that differ between two levels, and a picture of them.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct DiffOptions {
    // OLD NEW; or what git passes an external diff: path old-file old-hex old-mode new-file
    // new-hex new-mode, two more (new path, similarity text) for a rename, or the path alone
    // for an unmerged one.
    std::vector<std::string> files;
    std::string png;      // empty: no picture
    std::string sprites;  // empty: ./sprite.bmp, else the sheet installed with the tool
    int32_t nScale = 1;
};

// Exit status: 0 when the levels are the same cell for cell, 1 when they differ, 2 on an error.
// Called in git's form, 0 whether they differ or not, since git takes any other status of an
// external diff for a failure.
int RunDiff(const DiffOptions& options, std::FILE* out, std::FILE* err);
