// render's PNG, decoded here with libpng, against the image the editor composes for the field.

#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include "compose.h"
#include "png_test_support.h"
#include "sheet_location.h"
#include "sprite_sheet.h"
#include "tool_test_support.h"

namespace {

std::string FileText(const std::string& path) {
    const Bytes bytes = ScratchFolder::Read(path);
    return std::string(bytes.begin(), bytes.end());
}

// The field image the editor shows, with the sheet at sheetPath (or none).
std::unique_ptr<MapImage> Composed(const Field& field, const std::string& sheetPath) {
    CSpriteSheet sprites;
    if (!sheetPath.empty()) {
        EXPECT_EQ(sprites.Load(sheetPath.c_str()), 0);
    }
    sprites.SetFrameSize(CELL_SIZE, CELL_SIZE);
    auto image = std::make_unique<MapImage>();
    ComposeFieldImage(field, sprites, *image);
    return image;
}

// The PNG's colour type: 2 for RGB, 3 for a palette.
int ColourType(const std::string& png) {
    return png.size() > 25 ? png[25] : -1;
}

// Every PNG pixel against the composed pixel it was scaled from; the PNG is 8-bit RGB, or a
// palette of the picture's colours when it has few.
void ExpectPngShows(const std::string& png, const MapImage& image, int32_t nScale) {
    ASSERT_GT(png.size(), 26u);
    if (ColourType(png) == 2) {
        EXPECT_EQ(png[24], 8) << "bit depth";
    } else {
        EXPECT_EQ(ColourType(png), 3) << "colour type: RGB or palette";
    }
    Decoded decoded;
    ASSERT_TRUE(DecodePng(png, decoded));
    ASSERT_EQ(decoded.width, static_cast<uint32_t>(MAP_IMAGE_WIDTH * nScale));
    ASSERT_EQ(decoded.height, static_cast<uint32_t>(MAP_IMAGE_HEIGHT * nScale));
    size_t nWrong = 0;
    for (uint32_t y = 0; y < decoded.height; ++y) {
        const size_t srcRow =
            static_cast<size_t>(MAP_IMAGE_HEIGHT - 1) - y / static_cast<uint32_t>(nScale);
        for (uint32_t x = 0; x < decoded.width; ++x) {
            const size_t src = (srcRow * MAP_IMAGE_WIDTH + x / static_cast<uint32_t>(nScale)) * 3;
            const uint8_t* got = &decoded.pixels[(static_cast<size_t>(y) * decoded.width + x) * 3];
            if (got[0] != image[src + 2] || got[1] != image[src + 1] || got[2] != image[src]) {
                ++nWrong;
            }
        }
    }
    EXPECT_EQ(nWrong, 0u) << "scale " << nScale;
}

class Render : public testing::Test {
  protected:
    void SetUp() override {
        m_map = m_folder.Write("level.txt", WrittenBytes(SampleField()));
        m_sheet = m_folder.Write("sheet.bmp", SpriteSheetBmp());
    }
    ScratchFolder m_folder;
    std::string m_map;
    std::string m_sheet;
};

// A sheet of many colours makes an RGB picture; one of few, as drawn sheets are, a palette one.
TEST_F(Render, PngShowsTheComposedImageAtEveryScale) {
    Bytes few = SpriteSheetBmp();
    for (size_t i = 54; i < few.size(); ++i) {
        few[i] &= 0xE0;  // a hundred colours or so
    }
    const std::string fewSheet = m_folder.Write("few.bmp", few);
    for (const auto& [sheet, nColourType] : {std::pair{m_sheet, 2}, std::pair{fewSheet, 3}}) {
        const auto image = Composed(SampleField(), sheet);
        for (int32_t nScale : {1, 3, 16}) {
            SCOPED_TRACE(sheet + " at scale " + std::to_string(nScale));
            const std::string png = m_folder.Path("out.png");
            const ToolRun run = RunTool({"render", m_map, "-o", png, "--sprites", sheet, "--scale",
                                         std::to_string(nScale)});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(ColourType(FileText(png)), nColourType);
            ExpectPngShows(FileText(png), *image, nScale);
        }
    }
}

TEST_F(Render, DashWritesThePngToStandardOutput) {
    const ToolRun run = RunTool({"render", m_map, "--sprites=" + m_sheet, "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectPngShows(run.out, *Composed(SampleField(), m_sheet), 1);
}

// Without --sprites the sheet is ./sprite.bmp, else the installed one; without a loadable one,
// the grid alone, and the message names both places tried.
TEST_F(Render, DefaultSheetAndTheGridAlone) {
    ASSERT_NE(*Composed(SampleField(), ""), *Composed(SampleField(), m_sheet));
    const std::string installed = InstalledSheetPath();
    ASSERT_FALSE(installed.empty());
    ASSERT_NE(access(installed.c_str(), F_OK), 0) << "a sheet is installed beside the test";
    ASSERT_EQ(chdir(m_folder.Root().c_str()), 0);
    ToolRun run = RunTool({"render", "level.txt", "-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "korridon-map: no sprite sheet found (./sprite.bmp, " + installed +
                           "); rendering the grid alone\n");
    ExpectPngShows(run.out, *Composed(SampleField(), ""), 1);

    m_folder.Write("sprite.bmp", SpriteSheetBmp());
    run = RunTool({"render", "level.txt", "-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ExpectPngShows(run.out, *Composed(SampleField(), m_sheet), 1);

    // A sheet named on the command line has no stand-in, not even ./sprite.bmp: a missing one,
    // and one that is there but no sheet, are errors, and nothing is written.
    m_folder.Write("broken.bmp", B("BM not a picture"));
    for (const std::string name : {"none.bmp", "broken.bmp"}) {
        run = RunTool({"render", "level.txt", "--sprites", name, "-o", "out.png"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "korridon-map: " + name + ": cannot load the sprite sheet\n");
        EXPECT_NE(access("out.png", F_OK), 0);
    }
    ASSERT_EQ(chdir("/"), 0);
}

// A cut-short map renders what the editor would show, with the diagnostic on stderr.
TEST_F(Render, CutShortMapShowsWhatWasRead) {
    const std::string cut = m_folder.Write("cut.txt", WrittenBytes(SampleField(), "\n"));
    const ToolRun run = RunTool({"render", cut, "--sprites", m_sheet, "-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind(cut + ":2:1: warning: read cut short", 0), 0u) << run.err;
    Field firstRow{};
    firstRow[0] = SampleField()[0];
    ExpectPngShows(run.out, *Composed(firstRow, m_sheet), 1);
}

TEST_F(Render, FilesThatCannotBeReadOrWrittenAreNamed) {
    const std::string missing = m_folder.Path("missing.txt");
    ToolRun run = RunTool({"render", missing, "-o", m_folder.Path("a.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + missing + ": cannot read: No such file or directory\n");

    const std::string nowhere = m_folder.Path("no/such/folder.png");
    run = RunTool({"render", m_map, "--sprites", m_sheet, "-o", nowhere});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + nowhere + ": cannot write: No such file or directory\n");
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// The names in a folder, to see that nothing was left behind.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A write that fails half-way (here at a file-size limit, in a child) leaves the old picture
// byte for byte and no new file beside it.
TEST_F(Render, FailedWriteKeepsTheOldPicture) {
    const std::string old = m_folder.Write("old.png", B("the old picture"));
    const std::set<std::string> before = Names(m_folder.Root());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{100, 100};
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        _exit(setrlimit(RLIMIT_FSIZE, &limit) == 0
                  ? RunTool({"render", m_map, "--sprites", m_sheet, "-o", old}).status
                  : 99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(FileText(old), "the old picture");
    EXPECT_EQ(Names(m_folder.Root()), before);
}

// A device is written as it is and stays: a full device of our own makes the write fail.
TEST_F(Render, DeviceIsWrittenDirectlyAndNeverRemoved) {
    const std::string full = m_folder.Path("full");
    if (mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    }
    const ToolRun run = RunTool({"render", m_map, "--sprites", m_sheet, "-o", full});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + full + ": cannot write: No space left on device\n");
    struct stat st {};
    ASSERT_EQ(lstat(full.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 7));
}

// A FIFO gets the picture as a pipe would and is still there afterwards.
TEST_F(Render, FifoIsWrittenDirectly) {
    const std::string fifo = m_folder.Path("picture.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] {
        std::FILE* f = std::fopen(fifo.c_str(), "rb");
        if (f == nullptr) {
            return;
        }
        for (int c = std::getc(f); c != EOF; c = std::getc(f)) {
            got.push_back(static_cast<char>(c));
        }
        std::fclose(f);
    });
    const ToolRun run = RunTool({"render", m_map, "--sprites", m_sheet, "-o", fifo});
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectPngShows(got, *Composed(SampleField(), m_sheet), 1);
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A link is followed: it stays a link and its target gets the picture; a link that leads
// nowhere is refused and makes no file.
TEST_F(Render, SymbolicLinkIsFollowedToItsTarget) {
    const std::string target = m_folder.Write("target.png", B("the old picture"));
    const std::string link = m_folder.Path("link.png");
    ASSERT_EQ(symlink("target.png", link.c_str()), 0);
    ToolRun run = RunTool({"render", m_map, "--sprites", m_sheet, "-o", link});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ExpectPngShows(FileText(target), *Composed(SampleField(), m_sheet), 1);

    // A link that leads nowhere yet leads to where the new picture goes, as for a map.
    const std::string dangling = m_folder.Path("dangling.png");
    ASSERT_EQ(symlink("nowhere.png", dangling.c_str()), 0);
    std::set<std::string> expected = Names(m_folder.Root());
    expected.insert("nowhere.png");
    run = RunTool({"render", m_map, "--sprites", m_sheet, "-o", dangling});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(m_folder.Root()), expected);
    ExpectPngShows(FileText(m_folder.Path("nowhere.png")), *Composed(SampleField(), m_sheet), 1);
}

// A new picture gets the umask's permissions, a replaced one keeps its own; nothing is left
// beside either.
TEST_F(Render, PermissionsAsForAnyNewOrKeptFile) {
    const std::string kept = m_folder.Write("kept.png", B("the old picture"));
    ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
    const std::string fresh = m_folder.Path("new.png");
    const mode_t oldMask = umask(027);
    const ToolRun run1 = RunTool({"render", m_map, "--sprites", m_sheet, "-o", fresh});
    const ToolRun run2 = RunTool({"render", m_map, "--sprites", m_sheet, "-o", kept});
    umask(oldMask);
    EXPECT_EQ(run1.status, 0) << run1.err;
    EXPECT_EQ(run2.status, 0) << run2.err;
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    ExpectPngShows(FileText(kept), *Composed(SampleField(), m_sheet), 1);
    EXPECT_EQ(Names(m_folder.Root()),
              (std::set<std::string>{"level.txt", "sheet.bmp", "kept.png", "new.png"}));
}

// Root replacing another user's picture gives it back to that user (unused ids, no account); a
// name as long as a name may be still takes a picture, since the new file's name is short.
TEST_F(Render, OwnerKeptAndLongNamesWritten) {
    const std::string longName = m_folder.Path(std::string(250, 'n') + ".png");
    ToolRun run = RunTool({"render", m_map, "--sprites", m_sheet, "-o", longName});
    EXPECT_EQ(run.status, 0) << run.err;
    run = RunTool({"render", m_map, "--sprites", m_sheet, "-o", longName});
    EXPECT_EQ(run.status, 0) << run.err;
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: cannot hand a file to another user";
    }
    const std::string theirs = m_folder.Write("theirs.png", B("their picture"));
    ASSERT_EQ(chown(theirs.c_str(), 54321, 54322), 0);
    run = RunTool({"render", m_map, "--sprites", m_sheet, "-o", theirs});
    EXPECT_EQ(run.status, 0) << run.err;
    const struct stat st = StatOf(theirs);
    EXPECT_EQ(st.st_uid, 54321u);
    EXPECT_EQ(st.st_gid, 54322u);
}

// /dev/stdout (here /proc/self/fd/N of the out stream) where standard output is a file that is
// appended to: the picture goes into that stream, after what it holds, and the file is not
// replaced behind it.
TEST_F(Render, StandardOutputNamedAsAFileIsWrittenThrough) {
    const std::string log = m_folder.Write("log.bin", B("before\n"));
    std::FILE* out = std::fopen(log.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    const ino_t inode = StatOf(log).st_ino;
    const std::string name = "/proc/self/fd/" + std::to_string(fileno(out));
    const std::vector<const char*> argv = {"korridon-map",  "render", m_map.c_str(), "--sprites",
                                           m_sheet.c_str(), "-o",     name.c_str()};
    const int status = RunMapTool(static_cast<int>(argv.size()), argv.data(), out, stderr);
    EXPECT_EQ(std::fclose(out), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(StatOf(log).st_ino, inode);
    const std::string text = FileText(log);
    ASSERT_EQ(text.rfind("before\n", 0), 0u);
    ExpectPngShows(text.substr(7), *Composed(SampleField(), m_sheet), 1);
}

}  // namespace
