// Each rule of the vocabulary tested on a field, and the file patterns that choose the levels a
// rule or an ignore applies to.

#include <algorithm>

#include "team_rules.h"

namespace {

bool Has(KindSet kinds, uint8_t kind) {
    return ((kinds >> kind) & 1U) != 0;
}

uint8_t At(const Field& field, int32_t col, int32_t row) {
    return field[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void Count(const TeamRule& rule, const Field& field, std::vector<CellFinding>& findings) {
    int64_t nFound = 0;
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            if (Has(rule.kinds, At(field, col, row)) && ++nFound == rule.nAtMost + 1 &&
                rule.nAtMost >= 0) {
                findings.push_back({col, row});  // the first cell too many
            }
        }
    }
    if (nFound < rule.nAtLeast) {
        findings.push_back({-1, -1});
    }
}

void Border(const TeamRule& rule, const Field& field, std::vector<CellFinding>& findings) {
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        const bool bEdgeRow = row == 0 || row == FIELD_ROWS - 1;
        for (int32_t col = 0; col < FIELD_COLS; col += bEdgeRow ? 1 : FIELD_COLS - 1) {
            if (!Has(rule.kinds, At(field, col, row))) {
                findings.push_back({col, row});
            }
        }
    }
}

void Neighbours(const TeamRule& rule, const Field& field, std::vector<CellFinding>& findings) {
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            if (!Has(rule.kinds, At(field, col, row))) {
                continue;
            }
            const bool bBeside =
                (col > 0 && Has(rule.other, At(field, col - 1, row))) ||
                (col + 1 < FIELD_COLS && Has(rule.other, At(field, col + 1, row))) ||
                (row > 0 && Has(rule.other, At(field, col, row - 1))) ||
                (row + 1 < FIELD_ROWS && Has(rule.other, At(field, col, row + 1)));
            if (bBeside) {
                findings.push_back({col, row});
            }
        }
    }
}

void Area(const TeamRule& rule, const Field& field, std::vector<CellFinding>& findings) {
    for (int32_t row = rule.nFirstRow; row <= rule.nLastRow; ++row) {
        for (int32_t col = rule.nFirstCol; col <= rule.nLastCol; ++col) {
            if (!Has(rule.kinds, At(field, col, row))) {
                findings.push_back({col, row});
            }
        }
    }
}

// The editor's own flood fill over a map of the field in which the cells a path may stand on
// (the starts and the kinds it passes through) are empty and every other cell a wall. Filling
// from each start in turn visits each cell once in all: a start already filled returns at once.
void Reach(const TeamRule& rule, const Field& field, std::vector<CellFinding>& findings) {
    Field ways{};
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            const uint8_t kind = At(field, col, row);
            const bool bOpen = Has(rule.other, kind) || Has(rule.through, kind);
            ways[static_cast<size_t>(row)][static_cast<size_t>(col)] =
                bOpen ? CELL_EMPTY : CELL_HASH;
        }
    }
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            if (Has(rule.other, At(field, col, row))) {
                FillFrom(ways, col, row);
            }
        }
    }
    // A target is reached when it was filled itself, or beside a filled cell: a path may end on
    // a kind it could not pass through.
    auto filled = [&ways](int32_t col, int32_t row) {
        return col >= 0 && col < FIELD_COLS && row >= 0 && row < FIELD_ROWS &&
               At(ways, col, row) == CELL_DOT;
    };
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            if (!Has(rule.kinds, At(field, col, row))) {
                continue;
            }
            const bool bReached = filled(col, row) || filled(col - 1, row) ||
                                  filled(col + 1, row) || filled(col, row - 1) ||
                                  filled(col, row + 1);
            if (!bReached) {
                findings.push_back({col, row});
            }
        }
    }
}

enum class Token : uint8_t { Char, One, Star, AnyRun, Folders };

}  // namespace

void EvaluateRule(const TeamRule& rule, const Field& field, std::vector<CellFinding>& findings) {
    switch (rule.type) {
        case TeamRuleType::Count:
            Count(rule, field, findings);
            break;
        case TeamRuleType::Border:
            Border(rule, field, findings);
            break;
        case TeamRuleType::Neighbours:
            Neighbours(rule, field, findings);
            break;
        case TeamRuleType::Area:
            Area(rule, field, findings);
            break;
        case TeamRuleType::Reach:
            Reach(rule, field, findings);
            break;
    }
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
        if (Has(kinds, kind)) {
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
