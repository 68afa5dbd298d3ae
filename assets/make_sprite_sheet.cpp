// Builds assets/sprite.bmp from its text source, and optionally an enlarged PPM to look at.
//   make_sprite_sheet SOURCE.txt OUT.bmp [PREVIEW.ppm SCALE]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sprite_source.h"

namespace {

// Appends to text instead of replacing it. A count of zero ends the loop at end of file and on a
// read error alike, so ferror decides which it was.
bool ReadWhole(const char* path, std::string& text) {
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) {
        return false;
    }
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        text.append(buffer, count);
    }
    // Must be asked before fclose, after which the stream may no longer be used.
    const bool bOk = std::ferror(stream) == 0;
    return std::fclose(stream) == 0 && bOk;
}

bool WriteWhole(const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* stream = std::fopen(path, "wb");
    if (stream == nullptr) {
        return false;
    }
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // Closing comes first in the condition so that the stream is released even after a short
    // write; buffered bytes may also fail only here.
    return std::fclose(stream) == 0 && bWritten;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s SOURCE.txt OUT.bmp [PREVIEW.ppm SCALE]\n", argv[0]);
        return 2;
    }
    std::string text;
    if (!ReadWhole(argv[1], text)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    SheetPixels pixels;
    std::string error;
    if (!ParseSpriteSource(text, pixels, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteWhole(argv[2], EncodeBmp(pixels))) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    // OUT.bmp is already written by now, so a refused scale or a failed preview leaves it in
    // place.
    if (argc == 5) {
        // Text that doesn't start with a number gives 0, which the range check refuses. At 64 the
        // preview is 7168 × 1024 pixels.
        const long scale = std::strtol(argv[4], nullptr, 10);
        if (scale < 1 || scale > 64) {
            std::fprintf(stderr, "scale must be 1 to 64\n");
            return 2;
        }
        if (!WriteWhole(argv[3], EncodePreviewPpm(pixels, static_cast<int32_t>(scale)))) {
            std::fprintf(stderr, "%s: cannot write\n", argv[3]);
            return 1;
        }
    }
    return 0;
}
