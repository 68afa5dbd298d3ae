#include "text_codec.h"

#include <algorithm>
#include <filesystem>

namespace {

const uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// A relative path without empty, "." or ".." parts is already what the services want.
bool IsPlainRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

}  // namespace

size_t Utf8SequenceLength(const uint8_t* p, size_t n) {
    const uint8_t b0 = p[0];
    if (b0 < 0x80) {
        return 1;
    }
    auto cont = [p, n](size_t i, uint8_t lo = 0x80, uint8_t hi = 0xBF) {
        return i < n && p[i] >= lo && p[i] <= hi;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return cont(1) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const uint8_t lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const uint8_t hi = b0 == 0xED ? 0x9F : 0xBF;
        return cont(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80;
        const uint8_t hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

bool IsUtf8(std::string_view text) {
    const uint8_t* p = Bytes(text);
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(p + i, text.size() - i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string ValidUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    const uint8_t* p = Bytes(text);
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(p + i, text.size() - i);
        if (n == 0) {
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(text.data() + i, n);
            i += n;
        }
    }
    return valid;
}

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    const uint8_t* p = Bytes(text);
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            size_t j = i + 1;
            while (j < n && p[j] >= 0x20 && p[j] < 0x80 && p[j] != '"' && p[j] != '\\') {
                ++j;
            }
            out.append(text.data() + i, j - i);
            i = j;
            continue;
        }
        if (c < 0x80) {
            out += '\\';
            switch (c) {
                case '"':
                case '\\':
                    out += static_cast<char>(c);
                    break;
                case '\n':
                    out += 'n';
                    break;
                case '\r':
                    out += 'r';
                    break;
                case '\t':
                    out += 't';
                    break;
                default:
                    out += "u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xF];
                    break;
            }
            ++i;
            continue;
        }
        const size_t nLength = Utf8SequenceLength(p + i, n - i);
        if (nLength == 0) {
            out += "\\ufffd";
            ++i;
        } else {
            out.append(text.data() + i, nLength);
            i += nLength;
        }
    }
    out += '"';
}

std::string PercentEncode(std::string_view path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto b = static_cast<uint8_t>(c);
        const bool bKeep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                           (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~' ||
                           b == '/';
        if (bKeep) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += HEX[b >> 4];
            encoded += HEX[b & 0xF];
        }
    }
    return encoded;
}

int64_t Utf16Column(std::string_view lineText, int64_t nByteColumn) {
    const size_t nBefore = std::min(lineText.size(), static_cast<size_t>(nByteColumn - 1));
    const uint8_t* p = Bytes(lineText);
    size_t i = 0;
    while (i < nBefore && p[i] < 0x80) {
        ++i;
    }
    if (i == nBefore) {
        return nByteColumn;  // ASCII: one unit a byte
    }
    int64_t nUnits = static_cast<int64_t>(i);
    while (i < nBefore) {
        const size_t nLength = Utf8SequenceLength(p + i, lineText.size() - i);
        // A byte that is not UTF-8 is one U+FFFD to the reader; a character past U+FFFF is two.
        nUnits += nLength == 4 ? 2 : 1;
        i += nLength == 0 ? 1 : nLength;
    }
    // Past the end of the line's text (a line end, the end of the file): one unit a byte.
    return nUnits + 1 + (nByteColumn - 1 - static_cast<int64_t>(nBefore));
}

std::string PathFromRoot(std::string_view path, const std::string& root, bool& bInside) {
    if (IsPlainRelative(path)) {
        bInside = true;
        return std::string(path);
    }
    namespace fs = std::filesystem;
    const fs::path given{std::string(path)};
    if (root.empty()) {
        bInside = given.is_relative();
        return given.lexically_normal().string();
    }
    const fs::path whole =
        (given.is_absolute() ? given : fs::path(root) / given).lexically_normal();
    const fs::path relative = whole.lexically_relative(fs::path(root).lexically_normal());
    bInside = !relative.empty() && *relative.begin() != "..";
    return bInside ? relative.string() : whole.string();
}

std::string LexicalRelative(const std::string& file, const std::string& folder) {
    const std::filesystem::path filePath(file);
    const std::filesystem::path relative = filePath.lexically_relative(folder);
    return relative.empty() ? filePath.generic_string() : relative.generic_string();
}
