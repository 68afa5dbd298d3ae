// Each rule of the vocabulary tested on a field, and the file patterns that choose the levels a
// rule or an ignore applies to.

#include <algorithm>
#include <bit>

#include "team_rules.h"

namespace {

using Rows = std::array<uint32_t, FIELD_ROWS>;

constexpr uint32_t ROW_MASK = (uint32_t{1} << FIELD_COLS) - 1;

// std::popcount without the processor's instruction (the build targets every x86-64) is a call
// into libgcc; these few operations take less.
int Popcount(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555U);
    x = (x & 0x33333333U) + ((x >> 2) & 0x33333333U);
    return static_cast<int>((((x + (x >> 4)) & 0x0F0F0F0FU) * 0x01010101U) >> 24);
}

Rows Union(const KindMasks& masks, KindSet kinds) {
    Rows rows{};
    for (uint8_t kind = 0; kind < KIND_COUNT; ++kind) {
        if (((kinds >> kind) & 1U) != 0) {
            for (size_t row = 0; row < rows.size(); ++row) {
                rows[row] |= masks.kinds[kind][row];
            }
        }
    }
    return rows;
}

// Where the findings go: the cells, or only their count.
struct Sink {
    std::vector<CellFinding>* pCells;
    const CellsRead* pRead = nullptr;  // when counting: which cells share a place
    int64_t nCount = 0;
    void Add(int32_t col, int32_t row) {
        ++nCount;
        if (pCells != nullptr) {
            pCells->push_back({col, row});
        }
    }
};

// The cells of the set, in reading order.
void AddCells(const Rows& cells, Sink& findings) {
    bool bUnfilledAtEnd = false;
    for (size_t row = 0; row < cells.size(); ++row) {
        if (findings.pCells == nullptr && findings.pRead == nullptr) {
            findings.nCount += Popcount(cells[row]);
            continue;
        }
        if (findings.pCells == nullptr) {
            // The cells no byte filled share one place, and so one finding: their row's end
            // for a row that ended, the end of the read for the rows that did not.
            const CellsRead& read = *findings.pRead;
            findings.nCount += Popcount(cells[row] & read.filled[row]);
            if ((cells[row] & ~read.filled[row]) != 0) {
                const bool bEnded = ((read.nEndedRows >> row) & 1U) != 0;
                if (bEnded || !bUnfilledAtEnd) {
                    ++findings.nCount;
                }
                bUnfilledAtEnd = bUnfilledAtEnd || !bEnded;
            }
            continue;
        }
        for (uint32_t bits = cells[row]; bits != 0; bits &= bits - 1) {
            findings.Add(std::countr_zero(bits), static_cast<int32_t>(row));
        }
    }
}

// The cells beside (left, right, above, below) any cell of the set.
Rows Beside(const Rows& cells) {
    Rows beside{};
    for (size_t row = 0; row < cells.size(); ++row) {
        uint32_t bits = ((cells[row] << 1) | (cells[row] >> 1)) & ROW_MASK;
        if (row > 0) {
            bits |= cells[row - 1];
        }
        if (row + 1 < cells.size()) {
            bits |= cells[row + 1];
        }
        beside[row] = bits;
    }
    return beside;
}

void Count(const TeamRule& rule, const KindMasks& masks, Sink& findings) {
    const Rows cells = Union(masks, rule.kinds);
    int64_t nFound = 0;
    for (const uint32_t bits : cells) {
        nFound += Popcount(bits);
    }
    if (rule.nAtMost >= 0 && nFound > rule.nAtMost) {
        // The first cell too many: the (at-most + 1)th in reading order.
        int64_t nBefore = rule.nAtMost;
        for (size_t row = 0; row < cells.size(); ++row) {
            const int nInRow = Popcount(cells[row]);
            if (nBefore >= nInRow) {
                nBefore -= nInRow;
                continue;
            }
            uint32_t bits = cells[row];
            for (; nBefore > 0; --nBefore) {
                bits &= bits - 1;
            }
            findings.Add(std::countr_zero(bits), static_cast<int32_t>(row));
            break;
        }
    }
    if (nFound < rule.nAtLeast) {
        findings.Add(-1, -1);
    }
}

void Border(const TeamRule& rule, const KindMasks& masks, Sink& findings) {
    const Rows allowed = Union(masks, rule.kinds);
    Rows wrong{};
    constexpr uint32_t SIDES = 1U | (1U << (FIELD_COLS - 1));
    for (size_t row = 0; row < wrong.size(); ++row) {
        const uint32_t edge = row == 0 || row + 1 == wrong.size() ? ROW_MASK : SIDES;
        wrong[row] = edge & ~allowed[row];
    }
    AddCells(wrong, findings);
}

void Neighbours(const TeamRule& rule, const KindMasks& masks, Sink& findings) {
    const Rows cells = Union(masks, rule.kinds);
    const Rows beside = Beside(Union(masks, rule.other));
    Rows wrong{};
    for (size_t row = 0; row < wrong.size(); ++row) {
        wrong[row] = cells[row] & beside[row];
    }
    AddCells(wrong, findings);
}

void Area(const TeamRule& rule, const KindMasks& masks, Sink& findings) {
    const Rows allowed = Union(masks, rule.kinds);
    const uint32_t columns =
        (ROW_MASK >> (FIELD_COLS - 1 - rule.nLastCol)) & ~((uint32_t{1} << rule.nFirstCol) - 1);
    Rows wrong{};
    for (int32_t row = rule.nFirstRow; row <= rule.nLastRow; ++row) {
        wrong[static_cast<size_t>(row)] = columns & ~allowed[static_cast<size_t>(row)];
    }
    AddCells(wrong, findings);
}

// The runs of open cells in a row that hold a seed (seeds ⊆ open), filled towards both ends in
// five doubling steps each, however many seeds and runs there are.
uint32_t Runs(uint32_t open, uint32_t seeds) {
    uint32_t up = seeds;
    uint32_t down = seeds;
    uint32_t openUp = open;
    uint32_t openDown = open;
    for (const int shift : {1, 2, 4, 8, 16}) {
        up |= openUp & (up << shift);
        openUp &= openUp << shift;
        down |= openDown & (down >> shift);
        openDown &= openDown >> shift;
    }
    return up | down;
}

// Every cell a path can stand on from a start, over whole runs of a row at a time: a row is
// taken up again only when a row beside it reached new cells of it, and each run is reached
// once, so the work is linear in the cells.
Rows Reached(const Rows& starts, const Rows& open) {
    Rows reached{};
    Rows seeds = starts;
    std::array<uint8_t, FIELD_ROWS> queue{};
    std::array<bool, FIELD_ROWS> queued{};
    size_t nHead = 0;
    size_t nQueued = 0;
    auto push = [&](size_t row) {
        if (!queued[row]) {
            queued[row] = true;
            queue[(nHead + nQueued++) % FIELD_ROWS] = static_cast<uint8_t>(row);
        }
    };
    for (size_t row = 0; row < seeds.size(); ++row) {
        if (seeds[row] != 0) {
            push(row);
        }
    }
    while (nQueued > 0) {
        const size_t row = queue[nHead];
        nHead = (nHead + 1) % FIELD_ROWS;
        --nQueued;
        queued[row] = false;
        const uint32_t added = Runs(open[row], seeds[row] & ~reached[row]) & ~reached[row];
        seeds[row] = 0;
        reached[row] |= added;
        for (const size_t next : {row - 1, row + 1}) {
            if (next < FIELD_ROWS) {
                const uint32_t more = added & open[next] & ~reached[next];
                if (more != 0) {
                    seeds[next] |= more;
                    push(next);
                }
            }
        }
    }
    return reached;
}

void Reach(const TeamRule& rule, const KindMasks& masks, Sink& findings) {
    const Rows starts = Union(masks, rule.other);
    const Rows through = Union(masks, rule.through);
    Rows open{};
    for (size_t row = 0; row < open.size(); ++row) {
        open[row] = starts[row] | through[row];
    }
    const Rows reached = Reached(starts, open);
    // A target is reached when a path stands on it, or beside it: the last step may end on a
    // kind a path could not pass through.
    const Rows beside = Beside(reached);
    const Rows targets = Union(masks, rule.kinds);
    Rows wrong{};
    for (size_t row = 0; row < wrong.size(); ++row) {
        wrong[row] = targets[row] & ~(reached[row] | beside[row]);
    }
    AddCells(wrong, findings);
}

enum class Token : uint8_t { Char, One, Star, AnyRun, Folders };

void Evaluate(const TeamRule& rule, const KindMasks& masks, Sink& findings) {
    switch (rule.type) {
        case TeamRuleType::Count:
            Count(rule, masks, findings);
            break;
        case TeamRuleType::Border:
            Border(rule, masks, findings);
            break;
        case TeamRuleType::Neighbours:
            Neighbours(rule, masks, findings);
            break;
        case TeamRuleType::Area:
            Area(rule, masks, findings);
            break;
        case TeamRuleType::Reach:
            Reach(rule, masks, findings);
            break;
    }
}

}  // namespace

void MakeKindMasks(const Field& field, KindMasks& masks) {
    masks = KindMasks{};
    for (size_t row = 0; row < field.size(); ++row) {
        for (size_t col = 0; col < field[row].size(); ++col) {
            masks.kinds[field[row][col]][row] |= uint32_t{1} << col;
        }
    }
}

void EvaluateRule(const TeamRule& rule, const KindMasks& masks,
                  std::vector<CellFinding>& findings) {
    Sink sink{&findings};
    Evaluate(rule, masks, sink);
}

int64_t CountRuleFindings(const TeamRule& rule, const KindMasks& masks, const CellsRead* pRead) {
    Sink sink{nullptr, pRead};
    Evaluate(rule, masks, sink);
    return sink.nCount;
}

void EvaluateRule(const TeamRule& rule, const Field& field, std::vector<CellFinding>& findings) {
    KindMasks masks;
    MakeKindMasks(field, masks);
    EvaluateRule(rule, masks, findings);
}

// The pattern as a small automaton, run on all its states at once: no backtracking, so a
// pattern of many stars costs its length for each character of the path, never more.
bool MatchPattern(std::string_view pattern, std::string_view path) {
    // A pattern of one part names a file in any folder, as in .gitignore.
    if (pattern.find('/') == std::string_view::npos) {
        const size_t slash = path.rfind('/');
        if (slash != std::string_view::npos) {
            path.remove_prefix(slash + 1);
        }
    }
    std::vector<std::pair<Token, char>> tokens;
    tokens.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '?') {
            tokens.emplace_back(Token::One, c);
        } else if (c == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*') {
            const bool bFolders = i + 2 < pattern.size() && pattern[i + 2] == '/';
            tokens.emplace_back(bFolders ? Token::Folders : Token::AnyRun, c);
            i += bFolders ? 2 : 1;
        } else if (c == '*') {
            tokens.emplace_back(Token::Star, c);
        } else {
            tokens.emplace_back(Token::Char, c);
        }
    }
    const size_t nTokens = tokens.size();
    std::vector<uint8_t> states(nTokens + 1, 0);
    std::vector<uint8_t> next(nTokens + 1, 0);
    // Every state a run of stars may be passed over from.
    auto close = [&tokens, nTokens](std::vector<uint8_t>& set) {
        for (size_t s = 0; s < nTokens; ++s) {
            if (set[s] != 0 && tokens[s].first != Token::Char && tokens[s].first != Token::One) {
                set[s + 1] = 1;
            }
        }
    };
    states[0] = 1;
    close(states);
    for (const char c : path) {
        std::fill(next.begin(), next.end(), 0);
        bool bAny = false;
        for (size_t s = 0; s < nTokens; ++s) {
            if (states[s] == 0) {
                continue;
            }
            const auto [token, want] = tokens[s];
            switch (token) {
                case Token::Char:
                    if (c == want) {
                        next[s + 1] = 1;
                    }
                    break;
                case Token::One:
                    if (c != '/') {
                        next[s + 1] = 1;
                    }
                    break;
                case Token::Star:
                    if (c != '/') {
                        next[s] = 1;
                    }
                    break;
                case Token::AnyRun:
                    next[s] = 1;
                    break;
                case Token::Folders:
                    next[s] = 1;
                    if (c == '/') {
                        next[s + 1] = 1;
                    }
                    break;
            }
        }
        close(next);
        for (const uint8_t state : next) {
            bAny = bAny || state != 0;
        }
        if (!bAny) {
            return false;
        }
        states.swap(next);
    }
    return states[nTokens] != 0;
}

std::string KindChars(KindSet kinds) {
    std::string text;
    for (uint8_t kind = 0; kind < KIND_COUNT; ++kind) {
        if (((kinds >> kind) & 1U) != 0) {
            text += KIND_CHARS[kind];
        }
    }
    return text;
}

const char* TeamSeverityWord(TeamSeverity severity) {
    switch (severity) {
        case TeamSeverity::Note:
            return "note";
        case TeamSeverity::Warning:
            return "warning";
        case TeamSeverity::Error:
            return "error";
    }
    return "warning";
}
