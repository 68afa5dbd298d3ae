#include "map_scan.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "field.h"
#include "texts.h"

namespace {

constexpr uint8_t BYTE_LF = 10;
constexpr uint8_t BYTE_CR = 13;
constexpr uint8_t FIRST_CELL_BYTE = 32;
constexpr uint8_t BOM[3] = {0xEF, 0xBB, 0xBF};
constexpr size_t MAX_VALUES_SHOWN = 8;

bool IsWrittenCellByte(uint8_t byte) {
    for (char c : KIND_CHARS) {
        if (byte == static_cast<uint8_t>(c)) {
            return true;
        }
    }
    return false;
}

class CScanner {
  public:
    // nEnd: the bytes the reader took, all of them or those before the byte that cut the read.
    CScanner(const uint8_t* pData, size_t nEnd) : m_pData(pData), m_nEnd(nEnd) {}

    std::vector<MapDiagnostic> Run(MapRead read, size_t nSize) {
        size_t i = 0;
        if (m_nEnd >= 3 && m_pData[0] == BOM[0] && m_pData[1] == BOM[1] && m_pData[2] == BOM[2]) {
            Add(MapProblem::ByteOrderMark, 0);
            i = 3;
            m_nCol = 3;
        }
        for (; i < m_nEnd; ++i) {
            const uint8_t byte = m_pData[i];
            if (byte == BYTE_CR) {
                const bool bCrLf = i + 1 < m_nEnd && m_pData[i + 1] == BYTE_LF;
                LineEnd(i, MapProblem::CrOnly, !bCrLf);
                m_nCol = 0;
                if (m_nRow < FIELD_ROWS) {
                    ++m_nRow;
                }
                if (bCrLf) {
                    ++i;
                }
                NewLine(i + 1);
            } else if (byte == BYTE_LF) {
                LineEnd(i, MapProblem::LfOnly, true);
                NewLine(i + 1);
            } else if (byte < FIRST_CELL_BYTE) {
                AddToRun(MapProblem::Control, i, byte);
            } else {
                // Before the cut every cell byte fits the grid: the reader says so.
                ++m_nCol;
                if (byte == 'p' || byte == 'c') {
                    AddToRun(MapProblem::LowerCase, i, byte);
                } else if (byte == ' ') {
                    AddToRun(MapProblem::Space, i, byte);
                } else if (!IsWrittenCellByte(byte)) {
                    AddToRun(MapProblem::Unknown, i, byte);
                }
            }
        }
        if (read == MapRead::CutShort) {
            Add(MapProblem::CutShort, m_nEnd).nDropped = nSize - m_nEnd - 1;
        } else {
            End();
        }
        return std::move(m_diagnostics);
    }

  private:
    // A line end at offset i; bProblem tells whether its own form is the problem.
    void LineEnd(size_t i, MapProblem problem, bool bProblem) {
        if (m_nRow >= FIELD_ROWS) {
            // Whatever its form, a line end past the grid is dropped: one diagnostic for all.
            if (m_nExtra < 0) {
                m_nExtra = static_cast<int32_t>(m_diagnostics.size());
                Add(MapProblem::ExtraLineEnd, i);
            } else {
                ++m_diagnostics[static_cast<size_t>(m_nExtra)].nCount;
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
                Add(MapProblem::ShortLine, m_nEnd).nCount = m_nCol;
            }
            Add(MapProblem::NoLineEnd, m_nEnd);
            ++nRows;
        }
        if (nRows < FIELD_ROWS) {
            Add(MapProblem::MissingLines, m_nEnd).nCount = nRows;
        }
    }

    MapDiagnostic& Add(MapProblem problem, size_t nOffset) {
        m_diagnostics.push_back(MapDiagnostic{
            problem, nOffset, m_nLine, static_cast<int32_t>(nOffset - m_nLineStart) + 1, 1, 0, {}});
        return m_diagnostics.back();
    }

    // Neighbouring bytes with the same problem make one diagnostic; lower case and spaces only
    // while the byte stays the same, so the message can name it.
    void AddToRun(MapProblem problem, size_t nOffset, uint8_t byte) {
        if (!m_diagnostics.empty() && m_nRunEnd == nOffset) {
            MapDiagnostic& last = m_diagnostics.back();
            const bool bSameByte = !last.values.empty() && last.values.back() == byte;
            const bool bAnyByte = problem == MapProblem::Control || problem == MapProblem::Unknown;
            if (last.problem == problem && (bAnyByte || bSameByte)) {
                ++last.nCount;
                if (bAnyByte) {
                    last.values.push_back(byte);
                }
                m_nRunEnd = nOffset + 1;
                return;
            }
        }
        Add(problem, nOffset).values.push_back(byte);
        m_nRunEnd = nOffset + 1;
    }

    const uint8_t* m_pData;
    size_t m_nEnd;
    std::vector<MapDiagnostic> m_diagnostics;
    int32_t m_nCol = 0;
    int32_t m_nRow = 0;  // stops at 13, as in the reader
    int32_t m_nLine = 1;
    size_t m_nLineStart = 0;
    size_t m_nRunEnd = SIZE_MAX;  // the offset just past the last byte of the current run
    int32_t m_nExtra = -1;        // index of the ExtraLineEnd diagnostic, once there is one
};

// C varargs on purpose: the format attribute lets the compiler check every call's arguments.
// NOLINTNEXTLINE(cert-dcl50-cpp)
[[gnu::format(printf, 1, 2)]] std::string Printf(const char* format, ...) {
    char text[256];
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return n < 0 ? std::string()
                 : std::string(text, std::min(static_cast<size_t>(n), sizeof text - 1));
}

// The bytes of a run; a run of one byte value names it once (the message counts it).
std::string ByteValues(const std::vector<uint8_t>& values, bool bOneValue) {
    std::string text;
    if (bOneValue) {
        return Printf("0x%02X ", values[0]);
    }
    for (size_t i = 0; i < values.size() && i < MAX_VALUES_SHOWN; ++i) {
        text += Printf("0x%02X ", values[i]);
    }
    if (values.size() > MAX_VALUES_SHOWN) {
        text += Printf(TEXT_MORE_VALUES, static_cast<int>(values.size() - MAX_VALUES_SHOWN));
    }
    return text;
}

}  // namespace

std::vector<MapDiagnostic> ScanMap(const uint8_t* pData, size_t nSize, MapRead read,
                                   size_t nCutOffset) {
    return CScanner(pData, read == MapRead::CutShort ? nCutOffset : nSize).Run(read, nSize);
}

std::string DiagnosticMessage(const MapDiagnostic& d) {
    std::string text;
    const bool bOneValue =
        std::all_of(d.values.begin(), d.values.end(), [&](uint8_t v) { return v == d.values[0]; });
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
            text = Printf(TEXT_CONTROL, plural, ByteValues(d.values, bOneValue).c_str());
            break;
        case MapProblem::Unknown:
            text = Printf(TEXT_UNKNOWN, plural, ByteValues(d.values, bOneValue).c_str());
            break;
        case MapProblem::ShortLine:
            return Printf(TEXT_SHORT_LINE, d.nCount);
        case MapProblem::MissingLines:
            return Printf(TEXT_MISSING_LINES, d.nCount);
        case MapProblem::NoLineEnd:
            return TEXT_NO_LINE_END;
        case MapProblem::ExtraLineEnd:
            text = TEXT_EXTRA_LINE_END;
            return d.nCount > 1 ? text + Printf(TEXT_IN_ALL, d.nCount) : text;
        case MapProblem::ByteOrderMark:
            return TEXT_BOM;
    }
    return d.nCount > 1 && bOneValue ? text + Printf(TEXT_IN_A_ROW, d.nCount) : text;
}

std::string FormatDiagnostic(const std::string& path, const MapDiagnostic& d) {
    return path + Printf(":%d:%d: %s: ", d.nLine, d.nColumn, TEXT_DIAG_PREFIX) +
           DiagnosticMessage(d) + "\n";
}
