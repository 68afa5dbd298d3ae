// korridon-map diff through RunDiff: the cell lines, git's external-diff form and the picture.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "change_picture.h"
#include "commands.h"
#include "png_test_support.h"
#include "png_writer.h"
#include "tool_test_support.h"

namespace {

ToolRun Diff(const DiffOptions& options) {
    return RunCaptured([&](std::FILE* out, std::FILE* err) { return RunDiff(options, out, err); });
}

ToolRun Diff(const std::vector<std::string>& files) {
    DiffOptions options;
    options.files = files;
    return Diff(options);
}

// The sample field with three cells changed: one in the first row, two in the last.
Field Edited() {
    Field field = SampleField();
    field[0][0] = CELL_HASH;    // was '-'
    field[12][5] = CELL_EMPTY;  // was '!'
    field[12][25] = CELL_DOT;   // was 'P'
    return field;
}

const std::string EDIT_LINES =
    ":1:1: '-' -> '#'\n"
    ":13:6: '!' -> '-'\n"
    ":13:26: 'P' -> '.'\n";

// What the lines of Edited() say, each line prefixed with name.
std::string EditLines(const std::string& name) {
    std::string text;
    size_t start = 0;
    for (size_t end = EDIT_LINES.find('\n'); end != std::string::npos;
         start = end + 1, end = EDIT_LINES.find('\n', start)) {
        text += name + EDIT_LINES.substr(start, end + 1 - start);
    }
    return text + name + ": 3 cells changed\n";
}

class DiffTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SampleField()[0][0], CELL_EMPTY);
        ASSERT_EQ(SampleField()[12][5], CELL_BANG);
        ASSERT_EQ(SampleField()[12][25], CELL_P);
        m_old = m_folder.Write("old.txt", WrittenBytes(SampleField()));
        m_new = m_folder.Write("new.txt", WrittenBytes(Edited()));
    }
    ScratchFolder m_folder;
    std::string m_old;
    std::string m_new;
};

TEST_F(DiffTest, OneLinePerChangedCellThenTheSummary) {
    ToolRun run = Diff({m_old, m_new});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, EditLines(m_new));
    EXPECT_EQ(run.err, "");

    run = Diff({m_old, m_old});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, m_old + ": 0 cells changed\n");
}

// Whatever the editor reads alike is the same level: a file and its normalized form.
TEST_F(DiffTest, FileAndItsNormalizedFormAreTheSameLevel) {
    Bytes odd = WrittenBytes(SampleField(), "\r");
    odd[0] = ' ';  // '-' as a space
    for (uint8_t& b : odd) {
        b = b == 'P' ? 'p' : (b == 'C' ? 'c' : b);
    }
    odd.insert(odd.begin() + 5, '\t');
    const std::string file = m_folder.Write("odd.txt", odd);
    const std::string normalized = m_folder.Write("normalized.txt", odd);
    ASSERT_EQ(RunCaptured([&](std::FILE* out, std::FILE* err) {
                  return RunNormalize({normalized}, {}, out, err);
              }).status,
              EXIT_CLEAN);
    ASSERT_EQ(ScratchFolder::Read(normalized), WrittenBytes(SampleField()));

    const ToolRun run = Diff({file, normalized});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, normalized + ": 0 cells changed\n");
    EXPECT_EQ(run.err, "");
}

// What git passes an external diff; it takes any status but 0 for a failure.
TEST_F(DiffTest, GitsExternalDiffForms) {
    const std::string hex(40, 'a');
    ToolRun run =
        Diff({"levels/maze.txt", m_old, hex, "100644", m_new, std::string(40, '0'), "100644"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EditLines("levels/maze.txt"));

    // A rename names the new path; the similarity text is git's, not ours to print.
    run = Diff({"old/maze.txt", m_old, hex, "100644", m_new, hex, "100755", "new/maze.txt",
                "similarity index 90%\nrename from old/maze.txt\nrename to new/maze.txt\n"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EditLines("new/maze.txt"));

    // An added or deleted file is compared with the empty field, and the summary says which.
    Field one{};
    one[1][2] = CELL_P;
    const std::string single = m_folder.Write("one.txt", WrittenBytes(one));
    run = Diff({"a.txt", "/dev/null", ".", ".", single, hex, "100644"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "a.txt:2:3: '-' -> 'P'\na.txt: 1 cell changed (new file)\n");
    run = Diff({"a.txt", single, hex, "100644", "/dev/null", ".", "."});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "a.txt:2:3: 'P' -> '-'\na.txt: 1 cell changed (deleted file)\n");
    // So does git difftool's pair of files.
    run = Diff({"/dev/null", single});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, single + ":2:3: '-' -> 'P'\n" + single + ": 1 cell changed (new file)\n");

    // An unmerged path comes alone; outside git a lone file is a usage error.
    ASSERT_EQ(unsetenv("GIT_DIFF_PATH_TOTAL"), 0);
    run = Diff({"a.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "korridon-map diff: needs OLD and NEW, or git's 7 or 9 arguments; got 1 (try "
              "'korridon-map diff --help')\n");
    ASSERT_EQ(setenv("GIT_DIFF_PATH_TOTAL", "1", 1), 0);
    run = Diff({"a.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "a.txt: unmerged, no cell diff until the merge is resolved\n");
    ASSERT_EQ(unsetenv("GIT_DIFF_PATH_TOTAL"), 0);

    // Seven arguments that are not git's are not taken for them.
    run = Diff({"a", m_old, "xyz", "100644", m_new, hex, "100644"});
    EXPECT_EQ(run.status, 2);
}

TEST_F(DiffTest, UnreadableAndCutShortFiles) {
    const std::string missing = m_folder.Path("missing.txt");
    ToolRun run = Diff({missing, m_folder.Root()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korridon-map: " + missing + ": cannot read: No such file or directory\n" +
                           "korridon-map: " + m_folder.Root() + ": cannot read: Is a directory\n");

    // Compared as the editor shows it, with the reason on stderr.
    const std::string cut = m_folder.Write("cut.txt", WrittenBytes(SampleField(), "\n"));
    run = Diff({m_old, cut});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(cut + ":2:1: warning: read cut short", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("korridon-map: " + cut +
                           ": comparing the part that was read, as the editor shows it\n"),
              std::string::npos);
    EXPECT_NE(run.out.find(cut + ":2:1: "), std::string::npos);
    EXPECT_EQ(run.out.find(cut + ":1:"), std::string::npos) << "row 1 was read whole";
}

TEST_F(DiffTest, PictureOptionsThatCannotWork) {
    DiffOptions options;
    options.files = {m_old, m_new};
    options.png = "-";
    ToolRun run = Diff(options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--png needs a file name"), std::string::npos) << run.err;

    // A sheet the user named must load: a picture without it would pass for the real one.
    options.png = m_folder.Path("d.png");
    options.sprites = m_folder.Path("none.bmp");
    run = Diff(options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + options.sprites + ": cannot load the sprite sheet\n");
    EXPECT_NE(access(options.png.c_str(), F_OK), 0);
}

// The parser leaves diff's operands to diff, which knows git's forms; merge takes three.
TEST(DiffAndMergeCommandLine, OperandsAreCheckedOnce) {
    ASSERT_EQ(unsetenv("GIT_DIFF_PATH_TOTAL"), 0);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"diff"}, "korridon-map diff: no OLD given (try 'korridon-map diff --help')\n"},
        {{"diff", "a.txt"},
         "korridon-map diff: needs OLD and NEW, or git's 7 or 9 arguments; got 1 (try "
         "'korridon-map diff --help')\n"},
        {{"diff", "a", "b", "c"},
         "korridon-map diff: needs OLD and NEW, or git's 7 or 9 arguments; got 3 (try "
         "'korridon-map diff --help')\n"},
        {{"diff", "--scale", "0", "a", "b"},
         "korridon-map diff: scale '0' is not a whole number from 1 to 16 (try 'korridon-map "
         "diff --help')\n"},
        {{"merge", "a", "b"},
         "korridon-map merge: no THEIRS given (try 'korridon-map merge --help')\n"},
        {{"merge", "a", "b", "c", "d"},
         "korridon-map merge: unexpected operand 'd' (try 'korridon-map merge --help')\n"},
    };
    for (const auto& [args, err] : cases) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, err);
    }
}

// git puts its path first, and a level's name may begin with '-': after the "--" of the
// documented commands it is an operand, where without it it would be an option.
TEST_F(DiffTest, GitsFormsTakeNamesThatBeginWithADashAfterTheSeparator) {
    const std::string hex(40, 'a');
    const std::string zeros(40, '0');
    ASSERT_EQ(setenv("GIT_DIFF_PATH_TOTAL", "1", 1), 0);
    // git hands the driver three files of its own; OURS, the one written, is none of the others.
    const std::string base = m_folder.Write("base.txt", WrittenBytes(SampleField()));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"diff", "--", "-x.txt", m_old, hex, "100644", m_new, zeros, "100644"},
         0,
         EditLines("-x.txt"),
         ""},
        {{"diff", "--", "-a.txt", m_old, hex, "100644", m_new, hex, "100644", "--png=b.txt",
          "similarity index 90%\nrename from -a.txt\nrename to --png=b.txt\n"},
         0,
         EditLines("--png=b.txt"),
         ""},
        {{"diff", "--", "-x.txt"},
         0,
         "-x.txt: unmerged, no cell diff until the merge is resolved\n",
         ""},
        {{"diff", "-x.txt", m_old, hex, "100644", m_new, zeros, "100644"},
         2,
         "",
         "korridon-map diff: unknown option '-x.txt' (try 'korridon-map diff --help')\n"},
        {{"merge", "--name=-x.txt", "--", base, m_old, m_new},
         0,
         "-x.txt: merged, 0 cells from ours, 3 from theirs, 0 changed alike\n",
         ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1] << " " << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    ASSERT_EQ(unsetenv("GIT_DIFF_PATH_TOTAL"), 0);
    EXPECT_EQ(ScratchFolder::Read(m_old), WrittenBytes(Edited())) << "merged into OURS";
}

// Each pixel of a changed and of an unchanged cell, at scale 2, from the picture's layout:
// outline, the old kind halved in the corner, the new kind around it; everything else as render.
TEST_F(DiffTest, PictureMarksTheChangedCellsOnly) {
    const std::string sheet = m_folder.Write("sheet.bmp", SpriteSheetBmp());
    DiffOptions options;
    options.files = {m_old, m_new};
    options.png = m_folder.Path("diff.png");
    options.sprites = sheet;
    options.nScale = 2;
    const ToolRun run = Diff(options);
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    Decoded png;
    const Bytes bytes = ScratchFolder::Read(options.png);
    ASSERT_TRUE(DecodePng(std::string(bytes.begin(), bytes.end()), png));
    ASSERT_EQ(png.width, static_cast<uint32_t>(MAP_IMAGE_WIDTH * 2));
    ASSERT_EQ(png.height, static_cast<uint32_t>(MAP_IMAGE_HEIGHT * 2));
    auto pixel = [&](int32_t x, int32_t y) {
        const uint8_t* p = &png.pixels[(static_cast<size_t>(y) * png.width + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };

    // The pixels of a marked cell at the scale of 2 that differ from what they should be: the
    // outline and the inset's frame in magenta, the inset as insetWant says, the rest as
    // restWant; cx and cy count the cell's own pixels.
    const std::array<int, 3> mark = {MARK_RED, MARK_GREEN, MARK_BLUE};
    auto wrongPixels = [&](int32_t col, int32_t row, auto insetWant, auto restWant) {
        size_t nWrong = 0;
        for (int32_t y = 0; y < CELL_SIZE * 2; ++y) {
            for (int32_t x = 0; x < CELL_SIZE * 2; ++x) {
                const int32_t cx = x / 2;
                const int32_t cy = y / 2;
                std::array<int, 3> want{};
                if (cx == 0 || cy == 0 || cx == 15 || cy == 15 ||
                    ((cx == 9 || cy == 9) && cx <= 9 && cy <= 9)) {
                    want = mark;
                } else if (cx <= 8 && cy <= 8) {
                    want = insetWant(cx, cy);
                } else {
                    want = restWant(cx, cy);
                }
                const int32_t left = col * CELL_SIZE * 2;
                const int32_t top = row * CELL_SIZE * 2;
                nWrong += pixel(left + x, top + y) != want ? 1 : 0;
            }
        }
        return nWrong;
    };

    // Cell (0, 0): new kind '#' (4), old kind '-' (empty, so a black inset).
    auto black = [](int32_t, int32_t) { return std::array<int, 3>{0, 0, 0}; };
    EXPECT_EQ(wrongPixels(0, 0, black,
                          [](int32_t cx, int32_t cy) { return SheetRgb(4 * CELL_SIZE + cx, cy); }),
              0u)
        << "changed cell (0, 0)";

    // Cell (5, 12): new kind empty, old kind '!' (5) halved: each inset pixel the mean of four.
    // The rest is an empty cell: black, with the grid's white line on its left and bottom, which
    // the outline covers here.
    auto halved = [](int32_t cx, int32_t cy) {
        const int32_t sx = 5 * CELL_SIZE + 2 * (cx - 1);
        const int32_t sy = 2 * (cy - 1);
        std::array<int, 3> want{};
        for (size_t c = 0; c < 3; ++c) {
            const int sum = SheetRgb(sx, sy)[c] + SheetRgb(sx + 1, sy)[c] +
                            SheetRgb(sx, sy + 1)[c] + SheetRgb(sx + 1, sy + 1)[c];
            want[c] = (sum + 2) / 4;
        }
        return want;
    };
    EXPECT_EQ(wrongPixels(5, 12, halved, black), 0u) << "changed cell (5, 12)";

    // Every pixel of every unchanged cell is render's.
    CSpriteSheet sprites;
    ASSERT_EQ(sprites.Load(sheet.c_str()), 0);
    sprites.SetFrameSize(CELL_SIZE, CELL_SIZE);
    const auto image = std::make_unique<MapImage>();
    ComposeFieldImage(Edited(), sprites, *image);
    const std::vector<uint8_t> rendered = ScaledRgb(*image, 2);
    size_t nWrong = 0;
    size_t nChecked = 0;
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            const uint32_t col = x / (CELL_SIZE * 2);
            const uint32_t row = y / (CELL_SIZE * 2);
            if (Edited()[row][col] != SampleField()[row][col]) {
                continue;
            }
            const size_t at = (static_cast<size_t>(y) * png.width + x) * 3;
            nWrong += std::equal(rendered.begin() + static_cast<long>(at),
                                 rendered.begin() + static_cast<long>(at) + 3,
                                 png.pixels.begin() + static_cast<long>(at))
                          ? 0
                          : 1;
            ++nChecked;
        }
    }
    EXPECT_EQ(nChecked, size_t{MAP_IMAGE_WIDTH} * MAP_IMAGE_HEIGHT * 4 - 3 * 32 * 32);
    EXPECT_EQ(nWrong, 0u) << "unchanged cells";
}

}  // namespace
