#include "map_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct Read {
    Field field{};
    MapRead result = MapRead::Whole;
};

// A real stream, so the reader meets the same buffered FILE the editor gives it.
Read ReadBytes(const std::string& bytes) {
    Read read;
    std::FILE* stream = std::tmpfile();
    if (stream == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return read;
    }
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
    std::rewind(stream);
    read.field[3][3] = CELL_DOLLAR;  // the reader must clear what was there before
    read.result = ReadMap(stream, read.field);
    std::fclose(stream);
    return read;
}

std::string WriteBytes(const Field& field) {
    std::FILE* stream = std::tmpfile();
    if (stream == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    EXPECT_TRUE(WriteMap(stream, field));
    std::string bytes(1000, '\0');
    std::rewind(stream);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), stream));
    std::fclose(stream);
    return bytes;
}

// The field as 13 rows of kind characters.
std::vector<std::string> Rows(const Field& field) {
    std::vector<std::string> rows;
    for (const auto& row : field) {
        std::string line;
        for (uint8_t kind : row) {
            line += KIND_CHARS[kind];
        }
        rows.push_back(line);
    }
    return rows;
}

// Rows given from the top, each padded with '-'; the rows not given are empty.
std::vector<std::string> Expect(std::vector<std::string> rows) {
    rows.resize(FIELD_ROWS);
    for (auto& row : rows) {
        row.resize(FIELD_COLS, '-');
    }
    return rows;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

const std::string FULL_LINE = "P.C#!$-" + std::string(19, 'C');

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
    MapRead result;
};

TEST(ReadMap, Cases) {
    const ReadCase cases[] = {
        {"empty file", "", Expect({}), MapRead::Whole},
        {"written form", Repeat(FULL_LINE + "\r\n", 13), std::vector(13, FULL_LINE),
         MapRead::Whole},
        {"CR-only line ends", "P\rC\r", Expect({"P", "C"}), MapRead::Whole},
        {"LF-only line ends", Repeat(std::string(26, 'P') + "\n", 13),
         Expect({std::string(26, 'P')}), MapRead::CutShort},
        {"27 cells in a line", std::string(27, 'P') + "\r\n" + std::string(26, 'C') + "\r\n",
         Expect({std::string(26, 'P')}), MapRead::CutShort},
        {"14 lines", Repeat(FULL_LINE + "\r\n", 14), std::vector(13, FULL_LINE), MapRead::CutShort},
        {"empty lines after the 13th", Repeat(FULL_LINE + "\r\n", 13) + "\r\n\r\n\r\n",
         std::vector(13, FULL_LINE), MapRead::Whole},
        {"short lines and a last line without end", "PP\r\nC", Expect({"PP", "C"}), MapRead::Whole},
        {"lower-case p and c", "pc", Expect({"PC"}), MapRead::Whole},
        {"tab and NUL take no cell", std::string("P\t\x01") + '\0' + "C", Expect({"PC"}),
         MapRead::Whole},
        {"space takes a cell", "P P", Expect({"P-P"}), MapRead::Whole},
        {"two-byte character takes two cells", "\xD0\x96P", Expect({"--P"}), MapRead::Whole},
        {"byte-order mark shifts the line", "\xEF\xBB\xBF" + FULL_LINE + "\r\n",
         Expect({"---" + FULL_LINE.substr(0, 23)}), MapRead::CutShort},
        {"digits, letters and 127 are empty", "1aZx\x7F\xFF#", Expect({"------#"}), MapRead::Whole},
        {"CR CR leaves a row empty", "P\r\r\nC", Expect({"P", "", "C"}), MapRead::Whole},
        {"CR first", "\rP", Expect({"", "P"}), MapRead::Whole},
        {"cell byte after the 13th CR", Repeat("\r", 13) + "$", Expect({}), MapRead::CutShort},
        {"control bytes after the 13th CR", Repeat("\r\n", 13) + "\t\x1F\r", Expect({}),
         MapRead::Whole},
    };
    for (const ReadCase& c : cases) {
        const Read read = ReadBytes(c.bytes);
        EXPECT_EQ(Rows(read.field), c.rows) << c.name;
        EXPECT_EQ(read.result, c.result) << c.name;
    }
}

// The row count must stop rather than wrap, however many line ends come before a cell byte.
TEST(ReadMap, ManyLineEndsNeverWrapTheRow) {
    const Read read = ReadBytes(std::string(300000, '\r') + "P");
    EXPECT_EQ(Rows(read.field), Expect({}));
    EXPECT_EQ(read.result, MapRead::CutShort);
}

// Eight bytes name a kind other than empty; every other byte from 32 to 255 reads as empty.
TEST(ReadMap, EveryByteValueReadsAsItsKind) {
    const std::string named = ".PpCc#!$";
    const uint8_t kinds[] = {1, 2, 2, 3, 3, 4, 5, 6};
    for (int b = 32; b < 256; ++b) {
        const size_t at = named.find(static_cast<char>(b));
        const uint8_t expected = at == std::string::npos ? uint8_t{CELL_EMPTY} : kinds[at];
        const Read read = ReadBytes(std::string(1, static_cast<char>(b)) + "#");
        EXPECT_EQ(read.field[0][0], expected) << "byte " << b;
        EXPECT_EQ(read.field[0][1], CELL_HASH) << "byte " << b << " takes exactly one cell";
    }
}

TEST(ReadMap, StopsJustPastTheByteThatDidNotFit) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    const std::string bytes = std::string(27, 'P') + "tail";
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    Field field{};
    EXPECT_EQ(ReadMap(stream, field), MapRead::CutShort);
    EXPECT_EQ(std::ftell(stream), 27);
    std::fclose(stream);
}

// The editor's bounded read: a stream that reaches the bound before its read ends is refused
// at the bound, the field kept; one a byte shorter is read as ReadMap reads it, and a read that
// ends earlier (a cell byte past the grid) is the read's own end, whatever follows.
TEST(ReadMapWithin, RefusesAStreamThatReachesTheBound) {
    constexpr size_t BOUND = 4096;
    struct Case {
        const char* name;
        std::string bytes;
        bool bTaken;
        MapRead result;
    };
    const std::vector<Case> cases = {
        {"a byte under", std::string("P").append(BOUND - 2, '\0'), true, MapRead::Whole},
        {"at the bound", std::string("P").append(BOUND - 1, '\0'), false, MapRead::Whole},
        {"far past it", std::string("P").append(BOUND * 64, '\r'), false, MapRead::Whole},
        {"cut short before it", std::string(27, 'P') + std::string(BOUND * 64, '\0'), true,
         MapRead::CutShort},
    };
    for (const Case& c : cases) {
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), stream);
        std::rewind(stream);
        Field field{};
        field[3][3] = CELL_DOLLAR;
        MapRead read = MapRead::CutShort;
        EXPECT_EQ(ReadMapWithin(stream, BOUND, field, read), c.bTaken) << c.name;
        if (c.bTaken) {
            EXPECT_EQ(read, c.result) << c.name;
            EXPECT_EQ(field[0][0], CELL_P) << c.name;
            EXPECT_EQ(field[3][3], CELL_EMPTY) << c.name;
        } else {
            EXPECT_EQ(field[3][3], CELL_DOLLAR) << c.name << ": the field is kept";
            EXPECT_EQ(std::ftell(stream), static_cast<long>(BOUND)) << c.name;
        }
        std::fclose(stream);
    }
}

TEST(WriteMap, EmptyFieldIsThirteenLinesOfDashes) {
    EXPECT_EQ(WriteBytes(Field{}), Repeat(std::string(26, '-') + "\r\n", 13));
}

TEST(WriteMap, WriteThenReadGivesTheSameField) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        Field field{};
        for (auto& row : field) {
            for (auto& cell : row) {
                cell = static_cast<uint8_t>(random() % KIND_COUNT);
            }
        }
        const std::string bytes = WriteBytes(field);
        ASSERT_EQ(bytes.size(), static_cast<size_t>(MAP_FILE_BYTES));
        for (int row = 0; row < FIELD_ROWS; ++row) {
            EXPECT_EQ(bytes.substr(static_cast<size_t>(row * 28 + 26), 2), "\r\n");
        }
        const Read read = ReadBytes(bytes);
        EXPECT_EQ(read.field, field);
        EXPECT_EQ(read.result, MapRead::Whole);
    }
}

TEST(WriteMap, ReadThenWriteGivesTheWrittenForm) {
    const Read read = ReadBytes("p c\t7\rC\n\r\r$");
    EXPECT_EQ(WriteBytes(read.field), "P-C---" + std::string(20, '-') + "\r\n" + "C" +
                                          std::string(25, '-') + "\r\n" + std::string(26, '-') +
                                          "\r\n" + "$" + std::string(25, '-') + "\r\n" +
                                          Repeat(std::string(26, '-') + "\r\n", 9));
}

TEST(WriteMap, ReportsAFullDevice) {
    std::FILE* stream = std::fopen("/dev/full", "wb");
    if (stream == nullptr) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    EXPECT_FALSE(WriteMap(stream, Field{}));
    std::fclose(stream);
}

// A program started with standard input closed gets descriptor 0 for the first file it opens; 0
// is a descriptor like any other.
TEST(OpenRegularFile, OpensOnDescriptorZero) {
    char path[] = "/tmp/korridon-map-XXXXXX";
    const int made = mkstemp(path);
    ASSERT_GE(made, 0);
    ASSERT_EQ(write(made, "#", 1), 1);
    close(made);
    const int saved = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    ASSERT_GE(saved, 0);
    close(STDIN_FILENO);
    uint64_t size = 0;
    std::FILE* stream = OpenRegularFile(path, &size);
    const int fd = stream == nullptr ? -1 : fileno(stream);
    const int got = stream == nullptr ? EOF : std::fgetc(stream);
    if (stream != nullptr) {
        std::fclose(stream);
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
    unlink(path);
    EXPECT_EQ(fd, 0);
    EXPECT_EQ(got, '#');
    EXPECT_EQ(size, 1u);
}

}  // namespace
