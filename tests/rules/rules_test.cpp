// A team's config: what the reader takes and where it points at what it refuses, each rule of
// the vocabulary on small fields, and the file patterns.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "team_rules.h"

namespace {

constexpr std::string_view BUILT_IN[] = {"short-line", "lower-case", "unreadable"};

RuleConfig Read(const std::string& text) {
    RuleConfig config;
    ConfigError error;
    EXPECT_TRUE(ReadRuleConfig(text, BUILT_IN, config, error))
        << text << "\n"
        << error.nLine << ":" << error.nColumn << ": " << error.message;
    return config;
}

ConfigError Refused(const std::string& text) {
    RuleConfig config;
    ConfigError error;
    EXPECT_FALSE(ReadRuleConfig(text, BUILT_IN, config, error)) << text;
    EXPECT_TRUE(config.rules.empty());
    return error;
}

const std::string ONE_P = R"([[rule]]
name = "one-player"
type = "count"
kinds = "P"
exactly = 1
message = "a level has exactly one P"
)";

TEST(RuleConfig, ReadsEveryTypeAndTheSelections) {
    const RuleConfig config = Read(R"(select = ["one-player", "walls", "short-line"]
ignore = ["lower-case"]

[per-file-ignores]
"old/*.txt" = ["walls"]

)" + ONE_P + R"(severity = "error"
help = "Put one P."
files = ["levels/**/*.txt"]

[[rule]]
name = "walls"
type = "border"
kinds = "#"
message = "closed border"

[[rule]]
name = "no-cash-by-bang"
type = "neighbours"
kinds = "$"
not-beside = "!"
message = "no $ beside !"
severity = "note"

[[rule]]
name = "top-row"
type = "area"
kinds = "-"
columns = [2, 25]
rows = 1
message = "nothing in the top row"

[[rule]]
name = "dots-reachable"
type = "reach"
from = "P"
to = "."
through = "-."
message = "every dot reachable"
)");
    ASSERT_EQ(config.rules.size(), 5U);
    const TeamRule& p = config.rules[0];
    EXPECT_EQ(p.name, "one-player");
    EXPECT_EQ(p.type, TeamRuleType::Count);
    EXPECT_EQ(p.kinds, 1U << CELL_P);
    EXPECT_EQ(p.nAtLeast, 1);
    EXPECT_EQ(p.nAtMost, 1);
    EXPECT_EQ(p.severity, TeamSeverity::Error);
    EXPECT_EQ(p.help, "Put one P.");
    EXPECT_EQ(p.files, std::vector<std::string>{"levels/**/*.txt"});
    EXPECT_EQ(config.rules[1].severity, TeamSeverity::Warning);
    EXPECT_EQ(config.rules[1].kinds, 1U << CELL_HASH);
    EXPECT_EQ(config.rules[2].other, 1U << CELL_BANG);
    EXPECT_EQ(config.rules[2].severity, TeamSeverity::Note);
    const TeamRule& top = config.rules[3];
    EXPECT_EQ(top.nFirstCol, 1);
    EXPECT_EQ(top.nLastCol, 24);
    EXPECT_EQ(top.nFirstRow, 0);
    EXPECT_EQ(top.nLastRow, 0);
    const TeamRule& reach = config.rules[4];
    EXPECT_EQ(reach.other, 1U << CELL_P);
    EXPECT_EQ(reach.kinds, 1U << CELL_DOT);
    EXPECT_EQ(reach.through, (1U << CELL_EMPTY) | (1U << CELL_DOT));
    EXPECT_TRUE(config.bSelect);
    EXPECT_EQ(config.select.size(), 3U);
    EXPECT_EQ(config.ignore, std::vector<std::string>{"lower-case"});
    ASSERT_EQ(config.perFileIgnores.size(), 1U);
    EXPECT_EQ(config.perFileIgnores[0].pattern, "old/*.txt");
    EXPECT_EQ(config.perFileIgnores[0].names, std::vector<std::string>{"walls"});
    EXPECT_FALSE(Read("").bSelect);
}

TEST(RuleConfig, RefusesWhatItCannotUseWhereItStands) {
    const std::string rule = "[[rule]]\nname = \"r\"\nmessage = \"m\"\n";
    struct Case {
        std::string text;
        int64_t nLine;
        int64_t nColumn;
        std::string message;
    };
    const Case cases[] = {
        {"a = [1,\n2\nb = 1\n", 3, 1, "expected comma or closing ']'"},
        {"selct = []\n", 1, 1, "unknown key 'selct'"},
        {rule + "type = \"count\"\nkinds = \"P\"\nat-lest = 1\n", 6, 1,
         "unknown key 'at-lest' in a rule of type 'count'"},
        {rule + "type = \"flood\"\n", 4, 8, "unknown rule type 'flood'"},
        {rule + "type = \"border\"\nkinds = \"#x\"\n", 5, 11, "'x' is not a kind"},
        {rule + "type = \"border\"\nkinds = \"#p\"\n", 5, 11, "'p' is not a kind"},
        {rule + "type = \"border\"\nkinds = \"\\u00e9\"\n", 5, 9, "'\xC3\xA9' is not a kind"},
        {rule + "type = \"border\"\nkinds = \"\\u00e9#\"\n", 5, 9, "'\xC3\xA9' is not a kind"},
        {rule + "type = \"border\"\nkinds = \"\"\n", 5, 9, "'kinds' names no kind"},
        {rule + "type = \"border\"\nkinds = 4\n", 5, 9, "'kinds' must be a string"},
        {rule + "type = \"border\"\n", 1, 1, "the rule lacks 'kinds'"},
        {"[[rule]]\nname = \"r\"\ntype = \"border\"\nkinds = \"#\"\n", 1, 1,
         "the rule lacks 'message'"},
        {rule + "type = \"area\"\nkinds = \"-\"\ncolumns = [20, 27]\n", 6, 11,
         "'columns' must be a number or [FIRST, LAST], both from 1 to 26"},
        {rule + "type = \"area\"\nkinds = \"-\"\nrows = 0\n", 6, 8, "rectangle lies off the field"},
        {rule + "type = \"area\"\nkinds = \"-\"\nrows = [5, 4]\n", 6, 8, "rectangle lies off"},
        {rule + "type = \"count\"\nkinds = \"P\"\nat-most = -1\n", 6, 11,
         "'at-most' must not be negative"},
        {rule + "type = \"count\"\nkinds = \"P\"\n", 1, 1, "needs 'at-least', 'at-most' or"},
        {rule + "type = \"count\"\nkinds = \"P\"\nexactly = 1\nat-most = 2\n", 7, 11,
         "'exactly' stands alone, without 'at-most'"},
        {rule + "type = \"count\"\nkinds = \"P\"\nat-least = 3\nat-most = 2\n", 6, 12,
         "'at-least' is more than 'at-most'"},
        {rule + "type = \"count\"\nkinds = \"P\"\nat-least = 1\nat-most = 0\n", 6, 12,
         "'at-least' is more than 'at-most'"},
        {"[[rule]]\nname = \"short-line\"\ntype = \"border\"\nkinds = \"#\"\nmessage = \"m\"\n", 2,
         8, "rule name 'short-line' is a built-in rule's"},
        {ONE_P + ONE_P, 8, 8, "rule name 'one-player' is taken by an earlier rule"},
        {"[[rule]]\nname = \"One P\"\ntype = \"border\"\nkinds = \"#\"\nmessage = \"m\"\n", 2, 8,
         "rule name 'One P' must be lower-case letters"},
        {rule + "type = \"border\"\nkinds = \"#\"\nseverity = \"fatal\"\n", 6, 12,
         "unknown severity 'fatal'"},
        {rule + "type = \"border\"\nkinds = \"#\"\nfiles = [\"/abs/*.txt\"]\n", 6, 10,
         "file pattern '/abs/*.txt' is absolute"},
        {rule + "type = \"border\"\nkinds = \"#\"\nfiles = [\"" + std::string(1025, 'a') + "\"]\n",
         6, 10, "a file pattern longer than 1024 bytes"},
        {"select = [\"one-playr\"]\n" + ONE_P, 1, 11, "unknown rule 'one-playr'"},
        {"[per-file-ignores]\n\"x.txt\" = [\"nope\"]\n", 2, 12, "unknown rule 'nope'"},
        {"rule = 3\n", 1, 8, "'rule' must be a list of tables"},
        {"per-file-ignores = 3\n", 1, 20, "'per-file-ignores' must be a table"},
        {std::string("a").append(40, '.').append(" = 1\n"), 1, 18, "keys nested more than 16 deep"},
        {std::string("x = 1\ny = \"a") + '\0' + "b\"\n", 2, 7, "a NUL byte"},
    };
    for (const Case& c : cases) {
        const ConfigError error = Refused(c.text);
        EXPECT_EQ(error.nLine, c.nLine) << c.text;
        EXPECT_EQ(error.nColumn, c.nColumn) << c.text;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << "\n"
                                                                    << error.message;
    }
}

TEST(RuleConfig, DotsInStringsAndCommentsAreNoNesting) {
    auto deep = [](const std::string& text) {
        RuleConfig config;
        ConfigError error;
        ReadRuleConfig(text, BUILT_IN, config, error);
        return error.message.find("nested") != std::string::npos;
    };
    const std::string dots(40, '.');
    EXPECT_FALSE(deep("# " + dots + "\n" + ONE_P + "help = \"" + dots + "\"\n"));
    EXPECT_FALSE(deep("[per-file-ignores]\n'" + dots + "' = []\n\"a\\\"" + dots + "\" = []\n"));
    EXPECT_FALSE(deep("x = \"\"\"\n" + dots + "\n\"\"\"\"\"\n"));
    EXPECT_FALSE(deep("x = '''\n" + dots + "'\n'''\n"));
    EXPECT_FALSE(deep("x = \"\"\"\"\"\"\ny = \"" + dots + "\"\n"));
    // Six quotes open and close a string of lines: what follows them is keys again.
    EXPECT_TRUE(deep("x = \"\"\"\"\"\"\n" + dots + " = 1\n"));
    // A string of lines ended by five quotes leaves no string open behind it.
    EXPECT_TRUE(deep("x = [\"\"\"a\"\"\"\"\", {" + dots + "}]\n"));
    EXPECT_TRUE(deep("x = ''\n" + dots + "\n"));
}

// toml++'s white-space test is mended for the characters it had no answer for.
TEST(RuleConfig, NonAsciiAfterALineEndingBackslash) {
    const RuleConfig config = Read(ONE_P + "help = \"\"\"a \\\n  \xC3\xA9 \xE3\x80\x81\"\"\"\n");
    ASSERT_EQ(config.rules.size(), 1U);
    EXPECT_EQ(config.rules[0].help, "a \xC3\xA9 \xE3\x80\x81");
    EXPECT_NE(Refused("x\xEF\xBB\xBD = 1\n").message.find("expected '='"), std::string::npos);
}

TEST(RuleConfig, BoundsOnSizeAndRules) {
    // At the byte limit a config is read; one byte more is refused before it is parsed.
    std::string text = ONE_P + "#";
    text += std::string(MAX_CONFIG_BYTES - text.size(), 'x');
    Read(text);
    EXPECT_EQ(Refused(text + "x").message, "larger than 1 MiB");
    std::string rules;
    for (size_t i = 0; i < MAX_TEAM_RULES; ++i) {
        rules += "[[rule]]\nname = \"r" + std::to_string(i) +
                 "\"\ntype = \"border\"\nkinds = \"#\"\nmessage = \"m\"\n";
    }
    EXPECT_EQ(Read(rules).rules.size(), MAX_TEAM_RULES);
    rules += "[[rule]]\nname = \"last\"\ntype = \"border\"\nkinds = \"#\"\nmessage = \"m\"\n";
    EXPECT_NE(Refused(rules).message.find("more than 4096 rules"), std::string::npos);
    // A file pattern of the most bytes is taken; one more is refused among the errors above.
    const std::string longest(MAX_PATTERN_BYTES, 'a');
    EXPECT_EQ(Read("[[rule]]\nname = \"r\"\ntype = \"border\"\nkinds = \"#\"\nmessage = \"m\"\n"
                   "files = [\"" +
                   longest + "\"]\n")
                  .rules.at(0)
                  .files.at(0),
              longest);
    // Nesting that the parser would recurse through without end is refused, not followed.
    std::string deep(400000, 'a');
    for (size_t i = 1; i < deep.size(); i += 2) {
        deep[i] = '.';
    }
    Refused(deep + " = 1\n");
    Refused("[" + deep + "]\n");
    Refused("x = " + std::string(100000, '[') + std::string(100000, ']') + "\n");
}

// A field from lines of map characters; the cells not given hold fill.
Field F(std::initializer_list<const char*> rows, uint8_t fill = CELL_EMPTY) {
    Field field{};
    for (auto& each : field) {
        each.fill(fill);
    }
    size_t row = 0;
    for (const char* text : rows) {
        for (size_t col = 0; text[col] != '\0' && col < FIELD_COLS; ++col) {
            const auto* kind = std::find(KIND_CHARS.begin(), KIND_CHARS.end(), text[col]);
            field[row][col] = static_cast<uint8_t>(kind - KIND_CHARS.begin());
        }
        ++row;
    }
    return field;
}

std::vector<std::pair<int32_t, int32_t>> Places(const std::string& ruleText, const Field& field) {
    const RuleConfig config = Read("[[rule]]\nname = \"r\"\nmessage = \"m\"\n" + ruleText);
    std::vector<CellFinding> findings;
    if (!config.rules.empty()) {
        EvaluateRule(config.rules[0], field, findings);
    }
    std::vector<std::pair<int32_t, int32_t>> places;
    for (const CellFinding& f : findings) {
        places.emplace_back(f.nCol, f.nRow);
    }
    return places;
}

using Cells = std::vector<std::pair<int32_t, int32_t>>;

TEST(RuleEval, CountAtTheFirstCellTooManyOrTheFileWhenTooFew) {
    const Field three = F({"-P---", "---P-", "P"});
    EXPECT_EQ(Places("type='count'\nkinds='P'\nexactly=1\n", three), (Cells{{3, 1}}));
    EXPECT_EQ(Places("type='count'\nkinds='P'\nat-most=2\n", three), (Cells{{0, 2}}));
    EXPECT_EQ(Places("type='count'\nkinds='P'\nat-most=0\n", three), (Cells{{1, 0}}));
    EXPECT_EQ(Places("type='count'\nkinds='P'\nat-least=3\n", three), Cells{});
    EXPECT_EQ(Places("type='count'\nkinds='P'\nat-least=4\n", three), (Cells{{-1, -1}}));
    EXPECT_EQ(Places("type='count'\nkinds='PC'\nexactly=4\n", three), (Cells{{-1, -1}}));
    EXPECT_EQ(Places("type='count'\nkinds='-'\nexactly=335\n", three), Cells{});
}

TEST(RuleEval, BorderNeighboursArea) {
    Field walls{};
    for (auto& row : walls) {
        row.fill(CELL_HASH);
    }
    walls[1][1] = CELL_DOT;
    EXPECT_EQ(Places("type='border'\nkinds='#'\n", walls), Cells{});
    walls[0][3] = CELL_DOT;
    walls[6][0] = CELL_EMPTY;
    walls[12][25] = CELL_P;
    walls[6][25] = CELL_C;
    EXPECT_EQ(Places("type='border'\nkinds='#'\n", walls),
              (Cells{{3, 0}, {0, 6}, {25, 6}, {25, 12}}));
    EXPECT_EQ(Places("type='border'\nkinds='#.-PC'\n", walls), Cells{});

    // Four-neighbours only: a corner does not count.
    const Field cash = F({"$!--$", "--$!-", "-----", "!----", "$"});
    EXPECT_EQ(Places("type='neighbours'\nkinds='$'\nnot-beside='!'\n", cash),
              (Cells{{0, 0}, {2, 1}, {0, 4}}));  // not (4, 0), beside (3, 1) by a corner

    const Field top = F({"--#-.", "#"});
    EXPECT_EQ(Places("type='area'\nkinds='-'\nrows=1\n", top), (Cells{{2, 0}, {4, 0}}));
    EXPECT_EQ(Places("type='area'\nkinds='-'\nrows=1\ncolumns=[4,26]\n", top), (Cells{{4, 0}}));
    EXPECT_EQ(Places("type='area'\nkinds='-'\ncolumns=1\nrows=[1,2]\n", top), (Cells{{0, 1}}));
}

TEST(RuleEval, ReachFromAnyStartThroughTheGivenKinds) {
    const Field field = F(
        {
            "P-.#.-",  // (4, 0) and (5, 0) are walled off
            "###.##",  // and so is (3, 1)
            "..-#-C",  // and the dots below the wall
        },
        CELL_DOLLAR);
    const char* rule = "type='reach'\nfrom='P'\nto='.'\nthrough='-.'\n";
    EXPECT_EQ(Places(rule, field), (Cells{{4, 0}, {3, 1}, {0, 2}, {1, 2}}));
    // A second start reaches what the first does not.
    Field two = field;
    two[2][2] = CELL_P;
    EXPECT_EQ(Places(rule, two), (Cells{{4, 0}, {3, 1}}));
    // A target need not be passable itself, but a path does not go on through it.
    EXPECT_EQ(Places("type='reach'\nfrom='P'\nto='#'\nthrough='-'\n", F({"P-#--#"}, CELL_DOLLAR)),
              (Cells{{5, 0}}));
    // Corners do not join, and nothing wraps around an edge.
    EXPECT_EQ(Places("type='reach'\nfrom='P'\nto='C'\nthrough='-'\n",
                     F({"P#-----------------------C", "#C"}, CELL_DOLLAR)),
              (Cells{{25, 0}, {1, 1}}));
    // The whole empty field from one corner: the fill's longest chain.
    Field empty{};
    empty[0][0] = CELL_P;
    empty[12][25] = CELL_C;
    EXPECT_EQ(Places("type='reach'\nfrom='P'\nto='C'\nthrough='-'\n", empty), Cells{});
}

// The editor's own flood fill, from every start over the open cells, as the measure of reach.
std::vector<std::pair<int32_t, int32_t>> ReachByFill(const Field& field, KindSet from, KindSet to,
                                                     KindSet through) {
    Field ways{};
    for (size_t row = 0; row < FIELD_ROWS; ++row) {
        for (size_t col = 0; col < FIELD_COLS; ++col) {
            const uint8_t kind = field[row][col];
            ways[row][col] = (((from | through) >> kind) & 1U) != 0 ? CELL_EMPTY : CELL_HASH;
        }
    }
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            if (((from >> field[static_cast<size_t>(row)][static_cast<size_t>(col)]) & 1U) != 0) {
                FillFrom(ways, col, row);
            }
        }
    }
    auto filled = [&ways](int32_t col, int32_t row) {
        return col >= 0 && col < FIELD_COLS && row >= 0 && row < FIELD_ROWS &&
               ways[static_cast<size_t>(row)][static_cast<size_t>(col)] == CELL_DOT;
    };
    std::vector<std::pair<int32_t, int32_t>> unreached;
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            const bool bTarget =
                ((to >> field[static_cast<size_t>(row)][static_cast<size_t>(col)]) & 1U) != 0;
            if (bTarget && !filled(col, row) && !filled(col - 1, row) && !filled(col + 1, row) &&
                !filled(col, row - 1) && !filled(col, row + 1)) {
                unreached.emplace_back(col, row);
            }
        }
    }
    return unreached;
}

TEST(RuleEval, ReachAgreesWithTheEditorsFloodFill) {
    std::mt19937 rng(31);
    for (int n = 0; n < 2000; ++n) {
        Field field{};
        const auto nKinds =
            static_cast<uint32_t>(2 + rng() % 5);  // from open fields to mazes of few kinds
        for (auto& row : field) {
            for (uint8_t& cell : row) {
                cell = static_cast<uint8_t>(rng() % nKinds);
            }
        }
        TeamRule rule;
        rule.type = TeamRuleType::Reach;
        rule.other = static_cast<KindSet>(1U << (rng() % nKinds));
        rule.kinds = static_cast<KindSet>(1U + rng() % 127);
        rule.through = static_cast<KindSet>(rng() % 128);
        std::vector<CellFinding> findings;
        EvaluateRule(rule, field, findings);
        Cells places;
        for (const CellFinding& f : findings) {
            places.emplace_back(f.nCol, f.nRow);
        }
        ASSERT_EQ(places, ReachByFill(field, rule.other, rule.kinds, rule.through)) << n;
    }
}

TEST(RulePattern, Globs) {
    struct Case {
        const char* pattern;
        const char* path;
        bool bMatch;
    };
    const Case cases[] = {
        {"*.txt", "a.txt", true},
        {"*.txt", "levels/deep/a.txt", true},  // one part: a name in any folder
        {"levels/*.txt", "levels/a.txt", true},
        {"levels/*.txt", "levels/deep/a.txt", false},
        {"levels/**/*.txt", "levels/a.txt", true},
        {"levels/**/*.txt", "levels/x/y/a.txt", true},
        {"levels/**", "levels/x/y/a.txt", true},
        {"levels/**", "other/a.txt", false},
        {"l?vel.txt", "level.txt", true},
        {"a/?", "a//", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"exact.txt", "exact.txt", true},
        {"exact.txt", "exact.txtx", false},
        {"**", "", true},
        {"*", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchPattern(c.pattern, c.path), c.bMatch) << c.pattern << " " << c.path;
    }
    // Many stars against a long path that almost matches: no backtracking to blow up.
    const std::string stars = "a/" + std::string(500, '*') + "b";
    EXPECT_FALSE(MatchPattern(stars, "a/" + std::string(4000, 'x')));
}

}  // namespace
