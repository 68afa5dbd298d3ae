// Reads any bytes as a map file; every cell must hold a kind, and writing the field out and
// reading it back must give the same field.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;  // fmemopen refuses an empty buffer
    }
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr) {
        return 0;
    }
    Field field;
    ReadMap(stream, field);
    std::fclose(stream);
    for (const auto& row : field) {
        for (const uint8_t kind : row) {
            if (kind >= KIND_COUNT) {
                __builtin_trap();
            }
        }
    }

    char text[MAP_FILE_BYTES];
    std::FILE* out = fmemopen(text, sizeof text, "wb");
    if (out == nullptr) {
        return 0;
    }
    const bool bWritten = WriteMap(out, field);
    std::fclose(out);
    if (!bWritten) {
        __builtin_trap();
    }
    std::FILE* back = fmemopen(text, sizeof text, "rb");
    if (back == nullptr) {
        return 0;
    }
    Field again;
    const MapRead how = ReadMap(back, again);
    std::fclose(back);
    if (how != MapRead::Whole || again != field) {
        __builtin_trap();
    }
    return 0;
}
