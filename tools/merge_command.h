#pragma once
// korridon-map merge: the three-way merge of two edits of a level, cell by cell; git's merge
// driver.

#include <cstdint>
#include <cstdio>
#include <string>

struct MergeOptions {
    std::string base;
    std::string ours;
    std::string theirs;
    std::string output;   // empty: into OURS, as a git merge driver must; "-": standard output
    std::string name;     // the file named in the conflict lines; empty: the one written
    std::string png;      // empty: no picture
    std::string sprites;  // empty: ./sprite.bmp, else the sheet installed with the tool
    int32_t nScale = 1;
};

// Exit status: 0 merged cleanly, 1 conflicts (the result holds our kind in each), 2 when a side
// could not be read or was cut short (nothing written), or the result could not be written.
int RunMerge(const MergeOptions& options, std::FILE* out, std::FILE* err);
