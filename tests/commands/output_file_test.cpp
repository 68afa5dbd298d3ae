// Every kind of output the commands write goes the one safe way: a failure at any step leaves
// the old file byte for byte and nothing beside it, an output that is one of the command's own
// inputs is refused before anything is written, and a file without write permission is refused
// alike by every command, for root too and for an ordinary user.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>  // makedev
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ordinary_user.h"
#include "png_builder.h"
#include "png_test_support.h"
#include "tool_test_support.h"
#include "write_file.h"

namespace {

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

Bytes SheetPng() {
    PngSpec spec;
    spec.width = 112;
    spec.height = 16;
    spec.colourType = PNG_RGB;
    spec.bitDepth = 8;
    spec.samples.assign(112 * 16 * 3, 0x80);
    return MakePng(spec);
}

// The inputs every command below reads, in one folder with the outputs.
class OutputFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        m_map = m_folder.Write("level.txt", WrittenBytes(SampleField()));
        Field other = SampleField();
        other[3][4] = CELL_DOLLAR;
        m_other = m_folder.Write("other.txt", WrittenBytes(other));
        m_sheet = m_folder.Write("sheet.bmp", SpriteSheetBmp());
        m_png = m_folder.Write("art.png", SheetPng());
        const ToolRun run =
            RunTool({"export", m_map, "-o", m_folder.Path("level.tmj"), "--sprites", m_sheet});
        ASSERT_EQ(run.status, 0) << run.err;
        m_tiled = m_folder.Path("level.tmj");
    }

    // Each command with its output last, as OUT.
    struct Command {
        const char* szName;
        std::vector<std::string> args;
    };
    std::vector<Command> Commands() const {
        return {
            {"render", {"render", m_map, "--sprites", m_sheet, "-o"}},
            {"export", {"export", m_map, "--sprites", m_sheet, "-o"}},
            {"sheet convert", {"sheet", "convert", m_png, "-o"}},
            {"sheet preview", {"sheet", "preview", m_sheet, "-o"}},
            {"diff --png", {"diff", m_map, m_other, "--sprites", m_sheet, "--png"}},
            {"merge --png",
             {"merge", m_map, m_map, m_other, "--sprites", m_sheet, "-o", "-", "--png"}},
            {"merge -o", {"merge", m_map, m_map, m_other, "-o"}},
            // The old output is no level, and import keeps one whose read is cut short unless
            // forced.
            {"import -o", {"import", "--force", m_tiled, "-o"}},
        };
    }
    static std::string OutName(const Command& c) {
        const std::string name = c.szName;
        if (name == "export") {
            return "out.tmx";
        }
        if (name == "sheet convert") {
            return "out.bmp";
        }
        return name.find("-o") != std::string::npos ? "out.txt" : "out.png";
    }

    ScratchFolder m_folder;
    std::string m_map;
    std::string m_other;
    std::string m_sheet;
    std::string m_png;
    std::string m_tiled;
};

SaveStep g_failAt = SaveStep::Begin;
bool g_bFailed = false;

int FailOnce(SaveStep step) {
    if (step == g_failAt && !g_bFailed) {
        g_bFailed = true;
        return EIO;
    }
    return 0;
}

// Every step of every kind of output fails once, over an existing output with one link and with
// two (which is rewritten in place): the command either succeeds by another way (a named
// temporary, a rewrite in place) and leaves nothing else, or fails and leaves the old bytes.
TEST_F(OutputFiles, EveryStepThatFailsLeavesTheOldOutputAndNothingElse) {
    const Bytes old = B("the old output, which must survive\n");
    SetSaveStepHook(FailOnce);
    for (const Command& c : Commands()) {
        for (const bool bLinked : {false, true}) {
            for (int step = static_cast<int>(SaveStep::Begin);
                 step <= static_cast<int>(SaveStep::WriteDirectly); ++step) {
                SCOPED_TRACE(std::string(c.szName) + (bLinked ? ", two links" : "") + ", step " +
                             std::to_string(step));
                const std::string out = m_folder.Write(OutName(c), old);
                const std::string second = m_folder.Path("second-link");
                if (bLinked) {
                    ASSERT_EQ(link(out.c_str(), second.c_str()), 0);
                }
                const std::set<std::string> before = Names(m_folder.Root());
                std::vector<std::string> args = c.args;
                args.push_back(out);
                g_failAt = static_cast<SaveStep>(step);
                g_bFailed = false;
                const ToolRun run = RunTool(args);
                EXPECT_EQ(Names(m_folder.Root()), before) << run.err;
                const Bytes now = ScratchFolder::Read(out);
                if (run.status == 2) {
                    EXPECT_TRUE(g_bFailed) << run.err;
                    EXPECT_EQ(now, old);
                } else {
                    EXPECT_EQ(run.status, 0) << run.err;
                    EXPECT_NE(now, old);
                }
                if (bLinked) {
                    EXPECT_EQ(ScratchFolder::Read(second), now) << "one file under two names";
                    std::filesystem::remove(second);
                }
            }
        }
    }
    SetSaveStepHook(nullptr);
}

// Writing over an input would destroy what the command read: refused through any name or link,
// before anything is written, while normalize rewrites its file as its job.
TEST_F(OutputFiles, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    const std::string link = m_folder.Path("level-link.txt");
    ASSERT_EQ(symlink("level.txt", link.c_str()), 0);
    const std::string hard = m_folder.Path("art-too.png");
    ASSERT_EQ(::link(m_png.c_str(), hard.c_str()), 0);
    const std::string sheetTsx = m_folder.Path("sheet.tsx");
    ASSERT_EQ(::link(m_sheet.c_str(), sheetTsx.c_str()), 0);
    // A map whose tileset is a file of its own, which import reads as much as the map.
    const std::string externalMap = m_folder.Path("external.tmx");
    const std::string externalSet = m_folder.Path("external.tsx");
    const ToolRun exported = RunTool(
        {"export", m_map, "--sprites", m_sheet, "-o", externalMap, "--tileset", externalSet});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const struct {
        std::vector<std::string> args;
        std::string output;  // as the message names it
        const char* szVerb;
    } cases[] = {
        {{"render", m_map, "--sprites", m_sheet, "-o", m_map}, m_map, "write"},
        {{"render", m_map, "--sprites", m_sheet, "-o", link}, link, "write"},
        {{"render", m_map, "--sprites", m_sheet, "-o", m_sheet}, m_sheet, "write"},
        {{"sheet", "convert", m_png, "-o", hard}, hard, "write"},
        {{"sheet", "preview", m_sheet, "-o", m_sheet}, m_sheet, "write"},
        {{"diff", m_map, m_other, "--png", m_other}, m_other, "write"},
        {{"merge", m_map, m_map, m_other, "-o", "-", "--png", m_other}, m_other, "write"},
        {{"merge", m_map, m_other, m_other, "-o", link}, link, "save"},
        {{"export", m_map, "--sprites", m_sheet, "-o", m_folder.Path("x.tmx"), "--tileset",
          sheetTsx},
         sheetTsx,
         "write"},
        {{"import", m_tiled, "-o", m_tiled}, m_tiled, "save"},
        {{"import", externalMap, "-o", externalSet}, externalSet, "save"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const std::set<std::string> names = Names(m_folder.Root());
        std::vector<Bytes> before;
        for (const std::string& name : names) {
            before.push_back(ScratchFolder::Read(m_folder.Path(name)));
        }
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("korridon-map: " + c.output + ": cannot " + c.szVerb +
                               ": it is one of the inputs; nothing was written\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(Names(m_folder.Root()), names);
        size_t i = 0;
        for (const std::string& name : names) {
            EXPECT_EQ(ScratchFolder::Read(m_folder.Path(name)), before[i++]) << name;
        }
    }
    const ToolRun run = RunTool({"normalize", link});
    EXPECT_EQ(run.status, 0) << run.err;

    // A device is no file of the user's to keep: named as the input and the output (here one
    // like /dev/null), it is read, and then written.
    const std::string device = m_folder.Path("null.tmx");
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        const ToolRun both = RunTool({"export", device, "--sprites", m_sheet, "-o", device});
        EXPECT_EQ(both.status, 0) << both.err;
        std::filesystem::remove(device);
    }
}

// A file the user may not write is refused by every command alike, and one without write bits
// is refused for root too.
TEST_F(OutputFiles, AFileWithoutWritePermissionIsRefusedByEveryCommand) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's side needs root to become nobody";
    }
    // A shared folder, as /tmp is: root's outputs there are not nobody's to write.
    const std::string shared = m_folder.Path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(m_folder.Root().c_str(), 0755), 0);
    const Bytes old = B("root's output\n");
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.szName);
        const std::string out = shared + "/" + OutName(c);
        for (const bool bRoot : {true, false}) {
            m_folder.Write("shared/" + OutName(c), old);
            // Readable by all, writable by root alone; root's own copy has no write bits.
            ASSERT_EQ(chmod(out.c_str(), bRoot ? 0444 : 0644), 0);
            std::vector<std::string> args = c.args;
            args.push_back(out);
            const auto run = [&] {
                const ToolRun r = RunTool(args);
                return r.status == 2 && r.err.find(out + ": cannot ") != std::string::npos &&
                               r.err.find(": Permission denied\n") != std::string::npos
                           ? 0
                           : 1;
            };
            EXPECT_EQ(bRoot ? run() : ExitStatusAsOrdinaryUser(run), 0)
                << (bRoot ? "root" : "nobody");
            EXPECT_EQ(ScratchFolder::Read(out), old);
            EXPECT_EQ(Names(shared), std::set<std::string>{OutName(c)});
            std::filesystem::remove(out);
        }
    }
}

// A file made by the child that is another user, without the test's own checks.
bool PutFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    return f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
           std::fclose(f) == 0;
}

// Another user (nobody) against root's commands in a shared sticky folder, whatever the
// machine's fs.protected_* say: their link to root's 0700 folder earlier in the output's path
// is refused as the last name would be, and what they put under the output's name (a file of
// theirs, a FIFO with nobody writing it... or reading) is refused before it is opened. Root's
// files are left as they are, nothing is made, and no command blocks.
TEST_F(OutputFiles, AnotherUsersLinkOrFileInASharedFolderIsRefusedByEveryCommand) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's side needs root to become nobody";
    }
    ASSERT_EQ(chmod(m_folder.Root().c_str(), 0755), 0);
    const std::string shared = m_folder.Path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string priv = m_folder.Path("private");
    ASSERT_EQ(mkdir(priv.c_str(), 0700), 0);
    const std::string sub = shared + "/sub";
    ASSERT_EQ(
        ExitStatusAsOrdinaryUser([&] { return symlink(priv.c_str(), sub.c_str()) == 0 ? 0 : 1; }),
        0);
    const Bytes old = WrittenBytes(SampleField(), "\r");  // one that normalize would change
    std::vector<Command> commands = Commands();
    commands.push_back({"normalize", {"normalize"}});
    const std::string linkRefused =
        "korridon-map: " + sub +
        ": not followed: a symbolic link that another user made in a shared folder\n";
    enum Planted { NONE, FILE, FIFO };
    for (const Command& c : commands) {
        const std::string name = std::string(c.szName) == "normalize" ? "n.txt" : OutName(c);
        const std::string roots = priv + "/" + name;
        const bool bNormalize = std::string(c.szName) == "normalize";
        const struct {
            const char* szName;
            std::string out;
            bool bRootsFile;  // root's 0600 file in the private folder beforehand
            Planted planted;
        } cases[] = {
            {"through another user's link, over root's file", sub + "/" + name, true, NONE},
            {"through another user's link, a new file", sub + "/" + name, false, NONE},
            {"another user's file under the name", shared + "/" + name, false, FILE},
            {"another user's FIFO under the name", shared + "/" + name, false, FIFO},
        };
        for (const auto& k : cases) {
            // normalize reads its file first, and the write is what is tested.
            if (bNormalize && (k.planted == FIFO || !(k.bRootsFile || k.planted == FILE))) {
                continue;
            }
            SCOPED_TRACE(std::string(c.szName) + ", " + k.szName);
            if (k.bRootsFile) {
                m_folder.Write("private/" + name, old);
                ASSERT_EQ(chmod(roots.c_str(), 0600), 0);
            }
            ASSERT_EQ(ExitStatusAsOrdinaryUser([&] {
                          if (k.planted == FILE) {
                              return PutFile(k.out, old) ? chmod(k.out.c_str(), 0666) : 1;
                          }
                          return k.planted == FIFO && (mkfifo(k.out.c_str(), 0666) != 0 ||
                                                       chmod(k.out.c_str(), 0666) != 0)
                                     ? 1
                                     : 0;
                      }),
                      0);
            // Held open, so that a FIFO the command did write into would not block it.
            const int reader = k.planted == FIFO ? open(k.out.c_str(), O_RDONLY | O_NONBLOCK) : -1;
            std::vector<std::string> args = c.args;
            args.push_back(k.out);
            const ToolRun run = RunTool(args);
            EXPECT_EQ(run.status, 2) << run.err;
            if (k.planted == NONE) {
                // Told once, in its own words: no "cannot write" of another reason after it.
                EXPECT_NE(run.err.find(linkRefused), std::string::npos) << run.err;
                EXPECT_EQ(run.err.find(": cannot "), std::string::npos) << run.err;
            } else {
                EXPECT_NE(run.err.find(k.out + ": cannot "), std::string::npos) << run.err;
                EXPECT_NE(run.err.find(
                              ": it is another user's, in a shared folder; nothing was written\n"),
                          std::string::npos)
                    << run.err;
                struct stat st {};
                ASSERT_EQ(lstat(k.out.c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, 65534u);
                EXPECT_EQ(st.st_mode & 07777, 0666u);
                if (k.planted == FILE) {
                    EXPECT_EQ(ScratchFolder::Read(k.out), old);
                } else {
                    char byte = 0;
                    EXPECT_LE(read(reader, &byte, 1), 0) << "the FIFO was written";
                    close(reader);
                }
                ASSERT_EQ(unlink(k.out.c_str()), 0);
            }
            EXPECT_EQ(Names(shared), std::set<std::string>{"sub"});
            if (k.bRootsFile) {
                EXPECT_EQ(ScratchFolder::Read(roots), old);
                EXPECT_EQ(Names(priv), std::set<std::string>{name});
                std::filesystem::remove(roots);
            }
            EXPECT_EQ(Names(priv), std::set<std::string>{});
        }
    }
}

}  // namespace
