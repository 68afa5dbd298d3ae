#pragma once
// korridon-map sheet: check, preview and convert sprite sheets, each on parsed arguments; they
// print to the given streams and return the exit status (EXIT_CLEAN, EXIT_FOUND, EXIT_TROUBLE).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct SheetCheckOptions {
    std::vector<std::string> files;
};
// For each file, whether the editor loads it and holds all seven frames, and if not, why.
int RunSheetCheck(const SheetCheckOptions& options, std::FILE* out, std::FILE* err);

constexpr int32_t PREVIEW_DEFAULT_SCALE = 4;  // a 16-pixel frame is hard to judge at 1:1

struct SheetPreviewOptions {
    std::string sheet;
    std::string output;  // "-" for the out stream
    int32_t nScale = PREVIEW_DEFAULT_SCALE;
};
// The tool strip's seven frames side by side, each kind's map character under its frame.
int RunSheetPreview(const SheetPreviewOptions& options, std::FILE* out, std::FILE* err);

struct SheetConvertOptions {
    std::string input;   // a PNG file
    std::string output;  // the BMP to write; "-" for the out stream
};
// A PNG picture as a 24-bit BMP the editor loads, alpha composited over black.
int RunSheetConvert(const SheetConvertOptions& options, std::FILE* out, std::FILE* err);
