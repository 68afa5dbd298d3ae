#pragma once
// The picture of a change as render, diff and merge write it: the sheet found and loaded, the
// field composed with its marks, and the PNG written where the command was told.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "change_picture.h"
#include "field.h"
#include "write_file.h"

struct ChangePicture {
    std::string output;   // a file name, or "-" for standard output where that is free
    std::string sprites;  // empty: the default lookup, as render's
    int32_t nScale = 1;
    std::vector<FileIdentity> inputs;  // what the picture must not be written over
};

// Loads the sheet, composes the field, marks the cells, and writes the PNG through
// WriteOutputFile. A sheet the user named must load; without one found by the default lookup,
// the grid alone, with a message. Returns EXIT_CLEAN or EXIT_TROUBLE, having said why on err.
int WriteChangePicture(const ChangePicture& picture, const Field& field,
                       const std::vector<MarkedCell>& cells, std::FILE* out, std::FILE* err);
