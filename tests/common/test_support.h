#pragma once
// Small helpers shared by the test programs: whole files as bytes, and counting kinds.

#include <fstream>
#include <sstream>
#include <string>

#include "field.h"

// The whole content of a file; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces a file's content; false when it could not be written.
inline bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
}

inline int CountKind(const Field& field, uint8_t kind) {
    int n = 0;
    for (const auto& row : field) {
        for (uint8_t k : row) {
            n += k == kind;
        }
    }
    return n;
}
