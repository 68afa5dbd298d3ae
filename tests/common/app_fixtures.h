#pragma once
// Shared by the window tests: a temporary current directory and a sprite sheet written into it.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The colour of kind k's frame in the test sheet, as red, green, blue.
inline std::array<uint8_t, 3> KindColour(int k) {
    return {static_cast<uint8_t>(40 + 30 * k), static_cast<uint8_t>(200 - 25 * k),
            static_cast<uint8_t>(90 + 20 * k)};
}

// Writes a 24-bit BMP of 112 × 16 pixels, each 16-pixel frame in its kind's colour.
inline bool WriteTestSheet(const char* path) {
    constexpr uint32_t kWidth = 112, kHeight = 16, kRow = kWidth * 3;
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint32_t value, int nBytes) {
        for (int i = 0; i < nBytes; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put(54 + kRow * kHeight, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(kWidth, 4);
    put(kHeight, 4);
    put(1, 2);
    put(24, 2);
    for (int i = 0; i < 6; ++i) {
        put(0, 4);
    }
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const auto rgb = KindColour(static_cast<int>(x / 16));
            bytes.insert(bytes.end(), {rgb[2], rgb[1], rgb[0]});
        }
    }
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && bWritten;
}

// Makes a fresh directory and makes it the current one for the life of the object.
class TempCurrentDir {
  public:
    TempCurrentDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korridon-app-XXXXXX");
        std::error_code ec;
        m_previous = std::filesystem::current_path(ec);
        if (!ec && mkdtemp(pattern.data()) != nullptr) {
            std::filesystem::current_path(pattern, ec);
            if (!ec) {
                m_path = pattern;
            }
        }
    }
    ~TempCurrentDir() {
        if (!m_path.empty()) {
            std::error_code ec;
            std::filesystem::current_path(m_previous, ec);
            std::filesystem::remove_all(m_path, ec);
        }
    }
    TempCurrentDir(const TempCurrentDir&) = delete;
    TempCurrentDir& operator=(const TempCurrentDir&) = delete;

    bool Ok() const { return !m_path.empty(); }
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};
