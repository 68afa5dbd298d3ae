// The text helpers the reports, the Tiled writer and export share: each against the bytes that
// break an output that forgets them.

#include "text_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include <string>

namespace {

TEST(TextCodec, JsonStringsStayValidWhateverTheBytes) {
    struct Case {
        std::string bytes;
        std::string json;
    };
    const Case cases[] = {
        {"a.txt", R"("a.txt")"},
        {"\"q\"\\", R"("\"q\"\\")"},
        {"a\nb\rc\td\x01", R"("a\nb\rc\td\u0001")"},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {"\xE9", R"("\ufffd")"},
        {"\xC3", R"("\ufffd")"},                                // cut short
        {"\xC0\xAF", R"("\ufffd\ufffd")"},                      // overlong '/'
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},            // a surrogate
        {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
        {"ab\x80", R"("ab\ufffd")"},                            // a stray byte after ASCII
    };
    for (const Case& c : cases) {
        std::string out;
        AppendJsonString(out, c.bytes);
        EXPECT_EQ(out, c.json);
        EXPECT_FALSE(nlohmann::json::parse(out, nullptr, false).is_discarded()) << out;
    }
}

TEST(TextCodec, Utf16Columns) {
    struct Case {
        std::string line;
        int64_t nByteColumn;
        int64_t nUnits;
    };
    const Case cases[] = {
        {"PPp", 3, 3},
        {"\xC3\xA9p", 3, 2},          // é is two bytes, one unit
        {"\xE2\x82\xACp", 4, 2},      // € three bytes, one unit
        {"\xF0\x9F\x98\x80p", 5, 3},  // an emoji, four bytes, two units
        {"\xE9p", 2, 2},              // not UTF-8: one U+FFFD
        {"\xEF\xBB\xBFPP", 4, 2},     // a byte-order mark is one unit
        {"\xC3\xA9", 4, 3},           // the end of the line and past it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16Column(c.line, c.nByteColumn), c.nUnits) << c.line;
    }
}

TEST(TextCodec, PathsRelativeToTheWorkingFolder) {
    struct Case {
        std::string path;
        std::string result;
        bool bInside;
    };
    const Case cases[] = {
        {"a.txt", "a.txt", true},
        {"./levels//a.txt", "levels/a.txt", true},
        {"levels/../a.txt", "a.txt", true},
        {"/work/repo/levels/a.txt", "levels/a.txt", true},
        {"../other/a.txt", "/work/other/a.txt", false},
        {"/tmp/a.txt", "/tmp/a.txt", false},
        {"/work/repository/a.txt", "/work/repository/a.txt", false},
        {"-rf.txt", "-rf.txt", true},
        {"../..", "/", false},
    };
    for (const Case& c : cases) {
        bool bInside = false;
        EXPECT_EQ(PathFromRoot(c.path, "/work/repo", bInside), c.result) << c.path;
        EXPECT_EQ(bInside, c.bInside) << c.path;
    }
}

TEST(TextCodec, Utf8CheckedAndRepaired) {
    struct Case {
        std::string bytes;
        bool bUtf8;
        std::string repaired;
    };
    const Case cases[] = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        {"\xE9t\xE9", false, "\xEF\xBF\xBDt\xEF\xBF\xBD"},
        {"a\xC3", false, "a\xEF\xBF\xBD"},                                // cut short at the end
        {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
        {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80x", false,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // past U+10FFFF
        {"\xF0\x90"
         "A\x80",
         false,
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "A\xEF\xBF\xBD"},  // a four-byte start, its third byte not
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUtf8(c.bytes), c.bUtf8) << c.bytes;
        EXPECT_EQ(ValidUtf8(c.bytes), c.repaired) << c.bytes;
    }
}

TEST(TextCodec, PercentEncodingKeepsOnlyTheUnreserved) {
    EXPECT_EQ(PercentEncode("levels/a-b_c.~1.txt"), "levels/a-b_c.~1.txt");
    EXPECT_EQ(PercentEncode("a b%#?:,\n\xE9"), "a%20b%25%23%3F%3A%2C%0A%E9");
    // Every byte: RFC 3986's unreserved characters and the path's slash stay, each at the ends of
    // its ranges too; everything else is two upper-case hex digits.
    const std::string kept = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/";
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", b);
        EXPECT_EQ(PercentEncode(byte), kept.find(byte) != std::string::npos ? byte : hex) << b;
    }
}

TEST(TextCodec, LexicalRelativePaths) {
    struct Case {
        std::string file;
        std::string folder;
        std::string result;
    };
    const Case cases[] = {
        {"/l/sprite.bmp", "/l", "sprite.bmp"},
        {"/l/sheets/sprite.bmp", "/l/levels", "../sheets/sprite.bmp"},
        {"/l/levels/sprite.bmp", "/l/levels", "sprite.bmp"},
        {"/sprite.bmp", "/a/b", "../../sprite.bmp"},
        {"sprite.bmp", "/l", "sprite.bmp"},  // no path leads from an absolute folder to it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LexicalRelative(c.file, c.folder), c.result) << c.file << " from " << c.folder;
    }
}

}  // namespace
