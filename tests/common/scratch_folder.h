#pragma once
// What the tests of korridon-map's libraries and commands share: map bytes built in code, a
// scratch folder, and a function run with its output streams captured.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "field.h"

using Bytes = std::vector<uint8_t>;

inline Bytes B(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The field's 13 lines, each ended by lineEnd: with CR LF, the 364 bytes the editor saves.
inline Bytes WrittenBytes(const Field& field, const std::string& lineEnd = "\r\n") {
    std::string text;
    for (const auto& row : field) {
        for (uint8_t kind : row) {
            text += KIND_CHARS[kind];
        }
        text += lineEnd;
    }
    return B(text);
}

// A field with every kind somewhere, so that reading it wrong shows.
inline Field SampleField() {
    Field field{};
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            field[static_cast<size_t>(row)][static_cast<size_t>(col)] =
                static_cast<uint8_t>((row * 5 + col * 3) % KIND_COUNT);
        }
    }
    return field;
}

class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korridon-map-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path(const std::string& name) const { return m_path + "/" + name; }

    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::string path = Path(name);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f != nullptr) {
            if (!bytes.empty()) {
                EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
            }
            EXPECT_EQ(std::fclose(f), 0);
        }
        return path;
    }

    static Bytes Read(const std::string& path) {
        Bytes bytes;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr) << path;
        if (f == nullptr) {
            return bytes;
        }
        for (int c = std::getc(f); c != EOF; c = std::getc(f)) {
            bytes.push_back(static_cast<uint8_t>(c));
        }
        std::fclose(f);
        return bytes;
    }

    const std::string& Root() const { return m_path; }

  private:
    std::string m_path;
};

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a command's function, run(out, err), with both streams captured.
template <typename Run>
ToolRun RunCaptured(Run run) {
    char* pOut = nullptr;
    char* pErr = nullptr;
    size_t nOut = 0;
    size_t nErr = 0;
    std::FILE* out = open_memstream(&pOut, &nOut);
    std::FILE* err = open_memstream(&pErr, &nErr);
    ToolRun result;
    if (out == nullptr || err == nullptr) {
        ADD_FAILURE() << "open_memstream failed";
        return result;
    }
    result.status = run(out, err);
    std::fclose(out);
    std::fclose(err);
    result.out.assign(pOut, nOut);
    result.err.assign(pErr, nErr);
    free(pOut);
    free(pErr);
    return result;
}
