// korridon-map merge through RunMerge, on files in a scratch folder, as git's merge driver
// calls it: BASE OURS THEIRS, the result written into OURS.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "change_picture.h"
#include "commands.h"
#include "png_test_support.h"
#include "tool_test_support.h"

namespace {

ToolRun Merge(const MergeOptions& options) {
    return RunCaptured([&](std::FILE* out, std::FILE* err) { return RunMerge(options, out, err); });
}

class MergeTest : public testing::Test {
  protected:
    void SetUp() override {
        m_options.base = m_folder.Write("base.txt", WrittenBytes(m_base));
        m_options.ours = m_folder.Path("ours.txt");
        m_options.theirs = m_folder.Path("theirs.txt");
    }
    // The two sides as files; ours in a form the editor reads alike but does not write.
    void WriteSides() {
        m_folder.Write("ours.txt", WrittenBytes(m_ours, "\r"));
        m_folder.Write("theirs.txt", WrittenBytes(m_theirs));
    }
    ScratchFolder m_folder;
    Field m_base = SampleField();
    Field m_ours = SampleField();
    Field m_theirs = SampleField();
    MergeOptions m_options;
};

TEST_F(MergeTest, EditsToOneRowMergeIntoOursInTheWrittenForm) {
    m_ours[6][2] = CELL_HASH;
    m_ours[6][3] = CELL_P;
    m_theirs[6][20] = CELL_C;
    ASSERT_EQ(m_base[6][2], CELL_DOT);
    ASSERT_EQ(m_base[6][3], CELL_HASH);
    ASSERT_EQ(m_base[6][20], CELL_DOLLAR);
    m_ours[0][0] = m_theirs[0][0] = CELL_P;
    WriteSides();
    const ToolRun run = Merge(m_options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              m_options.ours + ": merged, 2 cells from ours, 1 from theirs, 1 changed alike\n");
    EXPECT_EQ(run.err, "");
    Field expected = m_ours;
    expected[6][20] = CELL_C;
    EXPECT_EQ(ScratchFolder::Read(m_options.ours), WrittenBytes(expected));

    // -o writes elsewhere and leaves OURS as it was; "-" is standard output, the report then
    // on stderr.
    WriteSides();
    m_options.output = m_folder.Path("out.txt");
    EXPECT_EQ(Merge(m_options).status, 0);
    EXPECT_EQ(ScratchFolder::Read(m_options.output), WrittenBytes(expected));
    EXPECT_EQ(ScratchFolder::Read(m_options.ours), WrittenBytes(m_ours, "\r"));
    m_options.output = "-";
    const ToolRun piped = Merge(m_options);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(B(piped.out), WrittenBytes(expected));
    EXPECT_EQ(piped.err, run.out);
}

TEST_F(MergeTest, ConflictsKeepOurKindAndArePrinted) {
    m_ours[0][3] = CELL_HASH;
    m_theirs[0][3] = CELL_BANG;
    m_ours[12][25] = CELL_EMPTY;
    m_theirs[12][25] = CELL_DOT;
    m_theirs[5][5] = CELL_DOLLAR;  // clean, from theirs
    ASSERT_EQ(m_base[0][3], CELL_BANG - 3);
    ASSERT_EQ(m_base[12][25], CELL_P);
    WriteSides();
    m_options.name = "levels/maze.txt";
    m_options.png = m_folder.Path("conflicts.png");
    m_options.sprites = m_folder.Write("sheet.bmp", SpriteSheetBmp());
    const ToolRun run = Merge(m_options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "levels/maze.txt:1:4: conflict: base 'P', ours '#', theirs '!'\n"
              "levels/maze.txt:13:26: conflict: base 'P', ours '-', theirs '.'\n"
              "levels/maze.txt: 2 conflicts, our kind kept in each; 1 cell from theirs merged\n");
    EXPECT_EQ(run.err, "");
    Field expected = m_ours;
    expected[5][5] = CELL_DOLLAR;
    EXPECT_EQ(ScratchFolder::Read(m_options.ours), WrittenBytes(expected));

    // The picture outlines the conflicts and nothing else, with their kind in the corner.
    const Bytes bytes = ScratchFolder::Read(m_options.png);
    Decoded png;
    ASSERT_TRUE(DecodePng(std::string(bytes.begin(), bytes.end()), png));
    auto pixel = [&](int32_t x, int32_t y) {
        const uint8_t* p = &png.pixels[(static_cast<size_t>(y) * png.width + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> mark = {MARK_RED, MARK_GREEN, MARK_BLUE};
    EXPECT_EQ(pixel(3 * CELL_SIZE + 15, 0), mark);
    EXPECT_EQ(pixel(25 * CELL_SIZE, 12 * CELL_SIZE + 9), mark);
    EXPECT_NE(pixel(5 * CELL_SIZE + 15, 5 * CELL_SIZE), mark);
    // Theirs '.' (frame 1) halved at (1, 1) of the last cell: the mean of sheet pixels
    // (16..17, 0..1).
    const int red =
        SheetRgb(16, 0)[0] + SheetRgb(17, 0)[0] + SheetRgb(16, 1)[0] + SheetRgb(17, 1)[0];
    EXPECT_EQ(pixel(25 * CELL_SIZE + 1, 12 * CELL_SIZE + 1)[0], (red + 2) / 4);
}

// A side that cannot be read, or whose read was cut short, stops the merge before anything is
// written: git then keeps OURS and marks the file conflicted.
TEST_F(MergeTest, SidesThatCannotBeMergedLeaveOursAsItWas) {
    m_theirs[2][2] = CELL_DOLLAR;
    WriteSides();
    const Bytes oursBefore = ScratchFolder::Read(m_options.ours);
    const Bytes cut = WrittenBytes(SampleField(), "\n");

    // The picture on standard output, where the level would go: a usage error before any read.
    MergeOptions toStdout = m_options;
    toStdout.png = "-";
    const ToolRun refused = Merge(toStdout);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "korridon-map merge: --png needs a file name: standard output carries "
              "the cell lines (try 'korridon-map merge --help')\n");
    EXPECT_EQ(ScratchFolder::Read(m_options.ours), oursBefore);

    struct Case {
        const char* what;
        std::string MergeOptions::*side;
    };
    for (const Case& c : {Case{"base", &MergeOptions::base}, Case{"ours", &MergeOptions::ours},
                          Case{"theirs", &MergeOptions::theirs}}) {
        MergeOptions options = m_options;
        const std::string cutPath = m_folder.Write(std::string("cut-") + c.what + ".txt", cut);
        options.*c.side = cutPath;
        ToolRun run = Merge(options);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(cutPath + ":2:1: warning: read cut short", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("korridon-map: " + cutPath +
                               ": cannot merge: the read was cut short, and the merge would drop "
                               "what follows the cut\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(ScratchFolder::Read(m_options.ours), oursBefore) << c.what;
        EXPECT_EQ(ScratchFolder::Read(cutPath), cut) << c.what;

        options.*c.side = m_folder.Path("missing.txt");
        run = Merge(options);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.err, "korridon-map: " + options.*c.side +
                               ": cannot read: No such file or directory\n");
        EXPECT_EQ(ScratchFolder::Read(m_options.ours), oursBefore) << c.what;
    }

    // A picture that cannot be written stops it too, before OURS is touched.
    MergeOptions options = m_options;
    options.png = m_folder.Path("no/such/folder.png");
    const ToolRun run = Merge(options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(options.png + ": cannot write"), std::string::npos) << run.err;
    EXPECT_EQ(ScratchFolder::Read(m_options.ours), oursBefore);

    // And a result that cannot be saved is an error, not a merge.
    options = m_options;
    options.output = m_folder.Path("no/such/folder.txt");
    const ToolRun unsaved = Merge(options);
    EXPECT_EQ(unsaved.status, 2);
    EXPECT_EQ(unsaved.out, "") << "no merge reported that was not saved";
    EXPECT_EQ(unsaved.err,
              "korridon-map: " + options.output + ": cannot save: No such file or directory\n");
}

// A side that ends early would read as a level with its missing cells empty, and the merge would
// take them for that side's erasures: refused, whichever form the output takes.
TEST_F(MergeTest, OursOrTheirsThatEndsEarlyIsRefused) {
    m_theirs[2][2] = CELL_DOLLAR;
    WriteSides();
    const Bytes oursBefore = ScratchFolder::Read(m_options.ours);
    const Bytes whole = WrittenBytes(SampleField());
    Bytes shortLine(whole.begin(), whole.begin() + 4 * 28 + 20);  // row 5 of 20 cells
    shortLine.insert(shortLine.end(), whole.begin() + 4 * 28 + 26, whole.end());

    struct Case {
        const char* what;
        Bytes bytes;
        std::string where;  // ":LINE:COLUMN: error: SIDE ends early: " follows
    };
    const std::vector<Case> cases = {
        {"empty", {}, ":1:1: error: %s ends early: the file holds 0 of 13 rows"},
        {"12 lines", Bytes(whole.begin(), whole.begin() + 12 * 28),
         ":13:1: error: %s ends early: the file holds 12 of 13 rows"},
        {"a short line", shortLine, ":5:21: error: %s ends early: row 5 holds 20 of 26 cells"},
    };
    for (const Case& c : cases) {
        for (const char* role : {"OURS", "THEIRS"}) {
            const bool bOurs = role[0] == 'O';
            MergeOptions options = m_options;
            const std::string side = m_folder.Write(std::string("short-") + role + ".txt", c.bytes);
            (bOurs ? options.ours : options.theirs) = side;
            // Into OURS as git's driver writes, with a picture; then with -o and a name.
            options.png = m_folder.Path("merge.png");
            std::string message = c.where;
            message.replace(message.find("%s"), 2, role);
            ToolRun run = Merge(options);
            EXPECT_EQ(run.status, 2) << c.what << " " << role;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err,
                      side + message + "; cannot merge a side that is not a whole level\n");
            EXPECT_EQ(ScratchFolder::Read(side), c.bytes);
            EXPECT_EQ(ScratchFolder::Read(m_options.ours), oursBefore);
            EXPECT_NE(access(options.png.c_str(), F_OK), 0) << c.what << " " << role;

            options.output = m_folder.Path("out.txt");
            options.name = "levels/-x.txt";
            message.replace(message.find(role), std::strlen(role),
                            std::string(role) + " of levels/-x.txt");
            run = Merge(options);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err,
                      side + message + "; cannot merge a side that is not a whole level\n");
            EXPECT_NE(access(options.output.c_str(), F_OK), 0) << c.what << " " << role;
            EXPECT_NE(access(options.png.c_str(), F_OK), 0);
        }
    }
}

// git passes an empty base when both sides added the file: nothing says who changed what, so
// every cell where the sides differ is a conflict. A base that ends early is that in its missing
// cells, and merges by the three-way rule where it has cells.
TEST_F(MergeTest, CellsWithoutABaseConflictWhereTheSidesDiffer) {
    m_ours[0][0] = CELL_HASH;     // sample: '-'
    m_theirs[3][6] = CELL_DOT;    // sample: '!'; from theirs, or a conflict with no base
    m_ours[12][25] = CELL_EMPTY;  // sample: 'P'; ours' erasure or a conflict with no base
    ASSERT_EQ(m_base[3][6], CELL_BANG);
    WriteSides();
    m_options.base = m_folder.Write("base.txt", Bytes{});
    m_options.name = "levels/new.txt";
    ToolRun run = Merge(m_options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "levels/new.txt:1:1: conflict: no base, ours '#', theirs '-'\n"
              "levels/new.txt:4:7: conflict: no base, ours '!', theirs '.'\n"
              "levels/new.txt:13:26: conflict: no base, ours '-', theirs 'P'\n"
              "levels/new.txt: 3 conflicts, our kind kept in each; 0 cells from theirs merged\n");
    EXPECT_EQ(ScratchFolder::Read(m_options.ours), WrittenBytes(m_ours));

    // The first 12 rows of the base: row 13 has none.
    const Bytes whole = WrittenBytes(m_base);
    WriteSides();
    m_options.base = m_folder.Write("base.txt", Bytes(whole.begin(), whole.begin() + 12 * 28));
    run = Merge(m_options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "levels/new.txt:13:26: conflict: no base, ours '-', theirs 'P'\n"
              "levels/new.txt: 1 conflict, our kind kept in each; 1 cell from theirs merged\n");
    Field expected = m_ours;
    expected[3][6] = CELL_DOT;
    EXPECT_EQ(ScratchFolder::Read(m_options.ours), WrittenBytes(expected));
}

}  // namespace
