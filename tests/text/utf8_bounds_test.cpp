// Where UTF-8 begins and ends for the reports: each lead byte's range and its second byte's, at
// both ends, as the UTF-16 column a service is given after the bytes (one unit for a character up
// to U+FFFF, two past it, one U+FFFD for each byte that starts no character).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "text_codec.h"

namespace {

TEST(Utf8Bounds, EachRangeAtBothEndsAsUtf16Columns) {
    const struct {
        const char* bytes;
        int64_t nUnits;  // of the bytes before the 'p' the column points at
    } cases[] = {
        {"\x7F", 1},
        {"\x80", 1},      // a continuation byte alone
        {"\xC1\xBF", 2},  // overlong: two bytes, two U+FFFD
        {"\xC2\x80", 1},
        {"\xDF\xBF", 1},
        {"\xDF\xC0", 2},      // the second byte past its range
        {"\xE0\x9F\xBF", 3},  // overlong
        {"\xE0\xA0\x80", 1},
        {"\xEC\xBF\xBF", 1},
        {"\xED\x9F\xBF", 1},
        {"\xED\xA0\x80", 3},  // a surrogate
        {"\xEE\x80\x80", 1},
        {"\xEF\xBF\xBF", 1},
        {"\xEF\xBF\x7F", 3},      // the third byte not a continuation: two U+FFFD, then '\x7F'
        {"\xF0\x8F\xBF\xBF", 4},  // overlong
        {"\xF0\x90\x80\x80", 2},
        {"\xF3\xBF\xBF\xBF", 2},
        {"\xF4\x8F\xBF\xBF", 2},
        {"\xF4\x90\x80\x80", 4},  // past U+10FFFF
        {"\xF5\x80\x80\x80", 4},
        {"\xFF", 1},
    };
    for (const auto& c : cases) {
        const std::string bytes = c.bytes;
        const std::string line = bytes + "p";
        EXPECT_EQ(Utf16Column(line, static_cast<int64_t>(bytes.size()) + 1), c.nUnits + 1)
            << testing::PrintToString(bytes);
        // Cut before its last byte, a sequence is no character: each byte one U+FFFD. The byte
        // cut off stays in memory just past the view, so a look beyond its end would find the
        // sequence whole.
        if (bytes.size() > 1 && c.nUnits < static_cast<int64_t>(bytes.size())) {
            const std::string_view cut(bytes.data(), bytes.size() - 1);
            EXPECT_EQ(Utf16Column(cut, static_cast<int64_t>(cut.size()) + 1),
                      static_cast<int64_t>(cut.size()) + 1)
                << testing::PrintToString(cut);
        }
    }
}

}  // namespace
