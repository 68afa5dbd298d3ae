#include "map_scan.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <utility>

#include "field.h"
#include "level_texts.h"
#include "text_format.h"

namespace {

constexpr uint8_t BYTE_LF = 10;
constexpr uint8_t BYTE_CR = 13;
constexpr uint8_t FIRST_CELL_BYTE = 32;
constexpr uint8_t BOM[3] = {0xEF, 0xBB, 0xBF};

// What a byte is to the scanner and, as a cell byte, to the reader: one look-up a byte.
enum class ByteClass : uint8_t { Written, LowerCase, Space, Unknown, Control, Cr, Lf };

struct ByteTable {
    std::array<ByteClass, 256> classes;
    std::array<uint8_t, 256> kinds;  // the reader's own kind of each cell byte
    // The kind of a byte in the written form; NOT_WRITTEN set for every other byte.
    std::array<uint8_t, 256> writtenKinds;
};

constexpr uint8_t NOT_WRITTEN = 0x80;
constexpr auto CLEAN_ROW_BYTES = static_cast<size_t>(FIELD_COLS) + 2;  // the cells and CR LF

bool IsWrittenCellByte(uint8_t byte) {
    for (char c : KIND_CHARS) {
        if (byte == static_cast<uint8_t>(c)) {
            return true;
        }
    }
    return false;
}

const ByteTable& Bytes() {
    static const ByteTable table = [] {
        ByteTable t{};
        for (size_t i = 0; i < t.classes.size(); ++i) {
            const auto byte = static_cast<uint8_t>(i);
            t.kinds[i] = KindOfCellByte(byte);
            t.writtenKinds[i] = IsWrittenCellByte(byte) ? t.kinds[i] : NOT_WRITTEN;
            if (byte == BYTE_CR) {
                t.classes[i] = ByteClass::Cr;
            } else if (byte == BYTE_LF) {
                t.classes[i] = ByteClass::Lf;
            } else if (byte < FIRST_CELL_BYTE) {
                t.classes[i] = ByteClass::Control;
            } else if (byte == 'p' || byte == 'c') {
                t.classes[i] = ByteClass::LowerCase;
            } else if (byte == ' ') {
                t.classes[i] = ByteClass::Space;
            } else if (IsWrittenCellByte(byte)) {
                t.classes[i] = ByteClass::Written;
            } else {
                t.classes[i] = ByteClass::Unknown;
            }
        }
        return t;
    }();
    return table;
}

class CScanner {
  public:
    CScanner(const uint8_t* pData, size_t nSize, size_t nKeep, MapScan& scan)
        : m_pData(pData), m_nSize(nSize), m_nKeep(nKeep), m_scan(scan) {}

    void Run() {
        // Room for the cut diagnostic too, so that no pointer into the list ever moves.
        m_scan.diagnostics.clear();
        m_scan.diagnostics.reserve(m_nKeep + 1);
        m_scan.nDiagnostics = 0;
        m_scan.nByProblem.fill(0);
        ClearField(m_scan.field);
        m_scan.read = MapRead::Whole;
        m_scan.nCutOffset = 0;
        const ByteTable& table = Bytes();
        size_t i = 0;
        if (m_nSize >= 3 && m_pData[0] == BOM[0] && m_pData[1] == BOM[1] && m_pData[2] == BOM[2]) {
            Add(MapProblem::ByteOrderMark, 0);
            i = 3;
            m_nCol = 3;  // three cells the reader takes as empty, as the cleared field has them
        }
        for (; i < m_nSize; ++i) {
            const uint8_t byte = m_pData[i];
            const ByteClass kind = table.classes[byte];
            if (kind == ByteClass::Written && m_nCol < FIELD_COLS && m_nRow < FIELD_ROWS) {
                if (m_nCol == 0) {
                    if (const size_t nTaken = TakeCleanRow(i, table); nTaken > 0) {
                        i += nTaken - 1;
                        continue;
                    }
                }
                i = TakeWrittenCells(i, table) - 1;
            } else if (kind == ByteClass::Cr) {
                const bool bCrLf = i + 1 < m_nSize && m_pData[i + 1] == BYTE_LF;
                LineEnd(i, MapProblem::CrOnly, !bCrLf);
                m_nCol = 0;
                if (m_nRow < FIELD_ROWS) {
                    ++m_nRow;
                }
                if (bCrLf) {
                    ++i;
                }
                NewLine(i + 1);
            } else if (kind == ByteClass::Lf) {
                LineEnd(i, MapProblem::LfOnly, true);
                NewLine(i + 1);
            } else if (kind == ByteClass::Control) {
                AddToRun(MapProblem::Control, i, byte);
            } else {
                if (m_nCol >= FIELD_COLS || m_nRow >= FIELD_ROWS) {
                    // The reader stops here: this byte and the rest never reach the field.
                    m_scan.read = MapRead::CutShort;
                    m_scan.nCutOffset = i;
                    Add(MapProblem::CutShort, i, true).nDropped = m_nSize - i - 1;
                    return;
                }
                m_scan.field[static_cast<size_t>(m_nRow)][static_cast<size_t>(m_nCol)] =
                    table.kinds[byte];
                ++m_nCol;
                if (kind == ByteClass::LowerCase) {
                    AddToRun(MapProblem::LowerCase, i, byte);
                } else if (kind == ByteClass::Space) {
                    AddToRun(MapProblem::Space, i, byte);
                } else if (kind == ByteClass::Unknown) {
                    AddToRun(MapProblem::Unknown, i, byte);
                }
            }
        }
        End();
    }

  private:
    // The commonest case of all, a whole row of cells in the written form from offset i, taken
    // in one pass with no branch a byte, and with its CR LF when that follows. Returns the bytes
    // taken: 0, with nothing changed, for a row with any other byte among its cells.
    size_t TakeCleanRow(size_t i, const ByteTable& table) {
        if (m_nSize - i < static_cast<size_t>(FIELD_COLS)) {
            return 0;
        }
        const uint8_t* const pRow = m_pData + i;
        std::array<uint8_t, static_cast<size_t>(FIELD_COLS)> cells{};
        uint8_t nAny = 0;
        for (size_t c = 0; c < cells.size(); ++c) {
            cells[c] = table.writtenKinds[pRow[c]];
            nAny |= cells[c];
        }
        if ((nAny & NOT_WRITTEN) != 0) {
            return 0;
        }
        m_scan.field[static_cast<size_t>(m_nRow)] = cells;
        if (m_nSize - i >= CLEAN_ROW_BYTES && pRow[FIELD_COLS] == BYTE_CR &&
            pRow[FIELD_COLS + 1] == BYTE_LF) {
            ++m_nRow;
            NewLine(i + CLEAN_ROW_BYTES);
            return CLEAN_ROW_BYTES;
        }
        // Any other line end, or none, is the general loop's.
        m_nCol = FIELD_COLS;
        return cells.size();
    }

    // The common case in a loop of its own: cell bytes in the written form, while the row has
    // room. Returns the offset after them. Locals, since a cell store may alias any member.
    size_t TakeWrittenCells(size_t i, const ByteTable& table) {
        const uint8_t* const pData = m_pData;
        const size_t nSize = m_nSize;
        uint8_t* const pCells = m_scan.field[static_cast<size_t>(m_nRow)].data();
        int32_t nCol = m_nCol;
        while (i < nSize && nCol < FIELD_COLS && table.classes[pData[i]] == ByteClass::Written) {
            pCells[nCol++] = table.kinds[pData[i++]];
        }
        m_nCol = nCol;
        return i;
    }

    // A line end at offset i; bProblem tells whether its own form is the problem.
    void LineEnd(size_t i, MapProblem problem, bool bProblem) {
        if (m_nRow >= FIELD_ROWS) {
            // Whatever its form, a line end past the grid is dropped: one diagnostic for all.
            if (!m_bExtra) {
                m_bExtra = true;
                MapDiagnostic& d = Add(MapProblem::ExtraLineEnd, i);
                m_pExtra = &d == &m_spare ? nullptr : &d;
            } else if (m_pExtra != nullptr) {
                ++m_pExtra->nCount;
            }
            return;
        }
        // An LF alone does not end the row, so the row is short only at a CR.
        if (problem != MapProblem::LfOnly && m_nCol < FIELD_COLS) {
            Add(MapProblem::ShortLine, i).nCount = m_nCol;
        }
        if (bProblem) {
            Add(problem, i);
        }
    }

    void NewLine(size_t nStart) {
        ++m_nLine;
        m_nLineStart = nStart;
    }

    void End() {
        if (m_nRow >= FIELD_ROWS) {
            return;
        }
        int32_t nRows = m_nRow;
        if (m_nCol > 0) {
            if (m_nCol < FIELD_COLS) {
                Add(MapProblem::ShortLine, m_nSize).nCount = m_nCol;
            }
            Add(MapProblem::NoLineEnd, m_nSize);
            ++nRows;
        }
        if (nRows < FIELD_ROWS) {
            Add(MapProblem::MissingLines, m_nSize).nCount = nRows;
        }
    }

    // Counts a diagnostic and keeps it while there is room (bAlways: in any case); one that is
    // not kept still goes through m_spare, so that a run or a series can grow on it.
    MapDiagnostic& Add(MapProblem problem, size_t nOffset, bool bAlways = false) {
        ++m_scan.nDiagnostics;
        ++m_scan.nByProblem[static_cast<size_t>(problem)];
        std::vector<MapDiagnostic>& kept = m_scan.diagnostics;
        MapDiagnostic& d = kept.size() < m_nKeep || bAlways ? kept.emplace_back() : m_spare;
        d = MapDiagnostic{
            problem, nOffset, m_nLine, static_cast<int64_t>(nOffset - m_nLineStart) + 1, 1, 0,
            {},      0,       false};
        m_pLast = &d;
        return d;
    }

    // Neighbouring bytes with the same problem make one diagnostic; lower case and spaces only
    // while the byte stays the same, so the message can name it.
    void AddToRun(MapProblem problem, size_t nOffset, uint8_t byte) {
        if (m_pLast != nullptr && m_nRunEnd == nOffset && m_pLast->problem == problem) {
            MapDiagnostic& last = *m_pLast;
            const bool bAnyByte = problem == MapProblem::Control || problem == MapProblem::Unknown;
            if (bAnyByte || last.values[0] == byte) {
                ++last.nCount;
                if (bAnyByte) {
                    if (last.nValues < MAX_VALUES_SHOWN) {
                        last.values[last.nValues++] = byte;
                    }
                    last.bMixed = last.bMixed || byte != last.values[0];
                }
                m_nRunEnd = nOffset + 1;
                return;
            }
        }
        MapDiagnostic& d = Add(problem, nOffset);
        d.values[0] = byte;
        d.nValues = 1;
        m_nRunEnd = nOffset + 1;
    }

    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nKeep;
    MapScan& m_scan;
    MapDiagnostic m_spare{};
    MapDiagnostic* m_pLast = nullptr;   // the diagnostic added last, kept or not
    MapDiagnostic* m_pExtra = nullptr;  // the ExtraLineEnd diagnostic, once there is a kept one
    bool m_bExtra = false;
    int32_t m_nCol = 0;
    int32_t m_nRow = 0;  // stops at 13, as in the reader
    int64_t m_nLine = 1;
    size_t m_nLineStart = 0;
    size_t m_nRunEnd = SIZE_MAX;  // the offset just past the last byte of the current run
};

// The bytes of a run; a run of one byte value names it once (the message counts it).
std::string ByteValues(const MapDiagnostic& d) {
    if (!d.bMixed) {
        return Printf("0x%02X ", d.values[0]);
    }
    std::string text;
    for (size_t i = 0; i < d.nValues; ++i) {
        text += Printf("0x%02X ", d.values[i]);
    }
    if (d.nCount > d.nValues) {
        text += Printf(TEXT_MORE_VALUES, static_cast<long long>(d.nCount - d.nValues));
    }
    return text;
}

}  // namespace

void ScanMap(const uint8_t* pData, size_t nSize, size_t nKeep, MapScan& scan) {
    CScanner(pData, nSize, nKeep, scan).Run();
}

std::string DiagnosticMessage(const MapDiagnostic& d) {
    std::string text;
    const bool bOneValue = !d.bMixed;
    const char* plural = bOneValue ? "" : "s";
    switch (d.problem) {
        case MapProblem::CutShort:
            return Printf(TEXT_CUT_SHORT, static_cast<unsigned long long>(d.nDropped));
        case MapProblem::LfOnly:
            return TEXT_LF_ONLY;
        case MapProblem::CrOnly:
            return TEXT_CR_ONLY;
        case MapProblem::LowerCase:
            text = Printf(TEXT_LOWER_CASE, d.values[0], d.values[0] - 'a' + 'A');
            break;
        case MapProblem::Space:
            text = TEXT_SPACE;
            break;
        case MapProblem::Control:
            text = Printf(TEXT_CONTROL, plural, ByteValues(d).c_str());
            break;
        case MapProblem::Unknown:
            text = Printf(TEXT_UNKNOWN, plural, ByteValues(d).c_str());
            break;
        case MapProblem::ShortLine:
            return Printf(TEXT_SHORT_LINE, static_cast<long long>(d.nCount));
        case MapProblem::MissingLines:
            return Printf(TEXT_MISSING_LINES, static_cast<long long>(d.nCount));
        case MapProblem::NoLineEnd:
            return TEXT_NO_LINE_END;
        case MapProblem::ExtraLineEnd:
            text = TEXT_EXTRA_LINE_END;
            return d.nCount > 1 ? text + Printf(TEXT_IN_ALL, static_cast<long long>(d.nCount))
                                : text;
        case MapProblem::ByteOrderMark:
            return TEXT_BOM;
    }
    return d.nCount > 1 && bOneValue
               ? text + Printf(TEXT_IN_A_ROW, static_cast<long long>(d.nCount))
               : text;
}

std::string FormatDiagnostic(std::string_view path, const MapDiagnostic& d) {
    const RuleInfo& rule = BuiltinRules()[RuleIndex(d.problem)];
    std::string line(path);
    line += Printf(":%lld:%lld: %s: ", static_cast<long long>(d.nLine),
                   static_cast<long long>(d.nColumn), SeverityWord(rule.severity));
    line += DiagnosticMessage(d);
    line += " [";
    line += rule.name;
    line += "]\n";
    return line;
}
