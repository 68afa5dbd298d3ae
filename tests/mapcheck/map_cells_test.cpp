// Where each cell stands in a map file: held to the editor's reader (the byte placed is one that
// reads as the cell's kind) and to a count of lines made here, over files of every odd shape.

#include "map_cells.h"

#include <gtest/gtest.h>

#include <random>

#include "map_bytes.h"
#include "map_file.h"
#include "scratch_folder.h"

namespace {

// Line and column of the byte at offset, lines ending at LF, CR LF or a lone CR.
std::pair<int64_t, int64_t> LineAndColumn(const Bytes& bytes, size_t offset) {
    int64_t line = 1;
    size_t start = 0;
    for (size_t i = 0; i < offset && i < bytes.size(); ++i) {
        const bool bEnds = bytes[i] == '\n' ||
                           (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'));
        if (bEnds) {
            ++line;
            start = i + 1;
        }
    }
    return {line, static_cast<int64_t>(offset - start) + 1};
}

void HoldsToTheReader(const Bytes& bytes) {
    Field field{};
    MapRead read = MapRead::Whole;
    size_t nCut = 0;
    ASSERT_TRUE(ReadMapBytes(bytes, field, read, nCut));
    CellPlaces places;
    FindCellPlaces(bytes.data(), bytes.size(), places);
    std::array<uint32_t, FIELD_ROWS> filled{};
    uint32_t nEnded = 0;
    FindFilledCells(bytes.data(), bytes.size(), filled, nEnded);
    for (size_t row = 0; row < FIELD_ROWS; ++row) {
        for (size_t col = 0; col < FIELD_COLS; ++col) {
            const CellPlace& place = places[row][col];
            const size_t offset = place.nLineStart + static_cast<size_t>(place.nColumn - 1);
            ASSERT_LE(offset, bytes.size());
            EXPECT_EQ(LineAndColumn(bytes, offset), std::make_pair(place.nLine, place.nColumn));
            const bool bCut = read == MapRead::CutShort && offset == nCut;
            const bool bFilled = offset < bytes.size() && bytes[offset] >= 32 && !bCut;
            EXPECT_EQ(((filled[row] >> col) & 1U) != 0, bFilled) << row << " " << col;
            if (!bFilled && ((nEnded >> row) & 1U) != 0) {
                EXPECT_EQ(bytes[offset], '\r');  // where the row ended
            }
            if (bFilled) {
                EXPECT_EQ(KindOfCellByte(bytes[offset]), field[row][col]) << row << " " << col;
            } else {
                EXPECT_EQ(field[row][col],
                          CELL_EMPTY);  // a line end, the end or the cut: not reached
            }
        }
    }
}

TEST(MapCells, EachCellAtTheByteThatFilledIt) {
    const Bytes written = WrittenBytes(SampleField());
    HoldsToTheReader(written);
    CellPlaces places;
    FindCellPlaces(written.data(), written.size(), places);
    EXPECT_EQ(places[12][25].nLine, 13);
    EXPECT_EQ(places[12][25].nColumn, 26);
    EXPECT_EQ(places[12][25].nLineStart, 12U * 28);
    // A short row's missing cells at its line end, missing rows at the end of the file, a cut
    // read's rows at the byte that cut it.
    const Bytes shortRows = B("P\r\n\tC\nc\r\r#");
    FindCellPlaces(shortRows.data(), shortRows.size(), places);
    EXPECT_EQ(std::make_pair(places[0][1].nLine, places[0][1].nColumn), std::make_pair(1L, 2L));
    EXPECT_EQ(std::make_pair(places[1][1].nLine, places[1][1].nColumn), std::make_pair(3L, 1L));
    EXPECT_EQ(std::make_pair(places[1][2].nLine, places[1][2].nColumn), std::make_pair(3L, 2L));
    EXPECT_EQ(std::make_pair(places[5][0].nLine, places[5][0].nColumn), std::make_pair(5L, 2L));
    for (const std::string& text :
         std::vector<std::string>{"", "\r\r\r", "\xEF\xBB\xBFPP\r\n", std::string(30, 'P'),
                                  std::string(14, '\r') + "P", std::string("a\0b\n\r\n", 6)}) {
        HoldsToTheReader(B(text));
    }
    std::mt19937 rng(31);
    const char alphabet[] = "-.PC#!$pc \r\n\t\x01\xC3\xA9";
    for (int n = 0; n < 300; ++n) {
        Bytes bytes(rng() % 500);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(alphabet[rng() % (sizeof alphabet - 1)]);
        }
        HoldsToTheReader(bytes);
    }
}

}  // namespace
