// Export and import against Tiled's own programs: tmxrasterizer draws what render draws, Tiled's
// command line re-saves our maps in every encoding without a change to the level, and Tiled with
// our extension opens and saves map files. Each Tiled run has a HOME of its own; without Tiled
// installed (scripts/deps.sh tiled) the tests are skipped.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <utility>

#include "commands.h"
#include "png_test_support.h"
#include "tiled_test_support.h"

extern char** environ;

namespace {

const std::string ROOT = KORRIDON_SOURCE_DIR;
const std::string SHEET = ROOT + "/assets/sprite.bmp";
const std::string TOOL = KORRIDON_MAP_PATH;

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Runs a program to its end in folder, with the environment changed as given; its output goes to
// log.
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& setEnv,
               const std::string& folder, const std::string& log) {
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string entry = *p;
        const std::string name = entry.substr(0, entry.find('='));
        bool bReplaced = false;
        for (const std::string& set : setEnv) {
            bReplaced = bReplaced || set.substr(0, set.find('=')) == name;
        }
        if (!bReplaced) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), setEnv.begin(), setEnv.end());
    std::vector<char*> argv;
    std::vector<char*> envp;
    // A hung Tiled fails the test instead of holding the whole run.
    std::vector<std::string> timed = {"timeout", "120"};
    timed.insert(timed.end(), args.begin(), args.end());
    for (std::string& arg : timed) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int e = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (e != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> ExampleLevels() {
    std::vector<std::string> levels;
    for (const auto& entry : std::filesystem::directory_iterator(ROOT + "/examples")) {
        if (entry.path().extension() == ".txt") {
            levels.push_back(entry.path());
        }
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

Field ReadLevel(const std::string& path) {
    Field field{};
    MapRead read = MapRead::Whole;
    std::vector<MapDiagnostic> diagnostics;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(CheckMapFile(path, bytes, field, read, diagnostics, stderr)) << path;
    // The sample levels are in the written form, so a level that imports back as the written
    // bytes of its field is the sample file byte for byte.
    EXPECT_EQ(bytes, WrittenBytes(field)) << path;
    return field;
}

class TiledTools : public testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("tiled") || !OnPath("tmxrasterizer")) {
            GTEST_SKIP() << "Tiled is not installed (scripts/deps.sh tiled)";
        }
        std::filesystem::create_directories(m_folder.Path("home/.config/tiled/extensions"));
        std::filesystem::create_directories(m_folder.Path("home/run"));
        std::filesystem::create_directories(m_folder.Path("home/tmp"));
        std::filesystem::permissions(m_folder.Path("home/run"), std::filesystem::perms::owner_all);
        std::filesystem::copy_file(SHEET, m_folder.Path("sprite.bmp"));
        m_log = m_folder.Path("tiled.log");
    }

    // Tiled's programs run headless in the scratch folder, in their own HOME and with our
    // korridon-map's folder (or m_pathFront) first on PATH.
    int Tiled(const std::vector<std::string>& args) {
        const std::string home = m_folder.Path("home");
        const char* path = std::getenv("PATH");
        const std::string front =
            m_pathFront.empty() ? std::filesystem::path(TOOL).parent_path().string() : m_pathFront;
        return RunProgram(
            args,
            {"QT_QPA_PLATFORM=offscreen", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
             "XDG_DATA_HOME=" + home + "/.local/share", "XDG_RUNTIME_DIR=" + home + "/run",
             "TMPDIR=" + home + "/tmp", "PATH=" + front + ":" + (path != nullptr ? path : "")},
            m_folder.Root(), m_log);
    }

    std::string Log() const { return ReadText(m_log); }

    // tmxrasterizer draws the tmx as render draws the level with the sheet: every drawn cell with
    // the sheet's pixels, every empty one transparent.
    void ExpectRasterizedAsRendered(const std::string& level, const std::string& tmx,
                                    const std::string& sheet = SHEET) {
        const Field field = ReadLevel(level);
        const std::string tiledPng = m_folder.Path("tiled.png");
        const std::string ourPng = m_folder.Path("ours.png");
        ASSERT_EQ(Tiled({"tmxrasterizer", tmx, tiledPng}), 0) << Log();
        const ToolRun rendered = RunCaptured([&](std::FILE* out, std::FILE* err) {
            return RunRender({level, ourPng, sheet, 1}, out, err);
        });
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        Decoded tiled;  // red, green, blue, alpha
        Decoded ours;
        ASSERT_TRUE(DecodePng(ScratchFolder::Read(tiledPng), tiled, PNG_FORMAT_RGBA));
        ASSERT_TRUE(DecodePng(ScratchFolder::Read(ourPng), ours, PNG_FORMAT_RGBA));
        ASSERT_EQ(tiled.width, 416u);
        ASSERT_EQ(tiled.height, 208u);
        ASSERT_EQ(ours.width, tiled.width);
        ASSERT_EQ(ours.height, tiled.height);
        int nDrawn = 0;
        int nWrong = 0;
        for (int32_t row = 0; row < FIELD_ROWS; ++row) {
            for (int32_t col = 0; col < FIELD_COLS; ++col) {
                const bool bEmpty = field[row][col] == CELL_EMPTY;
                nDrawn += bEmpty ? 0 : 1;
                for (int32_t y = row * 16; y < row * 16 + 16; ++y) {
                    for (int32_t x = col * 16; x < col * 16 + 16; ++x) {
                        const uint8_t* got = &tiled.pixels[(y * 416u + x) * 4];
                        const uint8_t* want = &ours.pixels[(y * 416u + x) * 4];
                        const bool bRight = bEmpty ? got[3] == 0
                                                   : got[3] == 255 && got[0] == want[0] &&
                                                         got[1] == want[1] && got[2] == want[2];
                        nWrong += bRight ? 0 : 1;
                    }
                }
            }
        }
        EXPECT_EQ(nWrong, 0) << "pixels that differ, " << nDrawn << " cells drawn";
    }

    void ExpectImportGives(const std::string& tiledMap, const Field& field) {
        const std::string back = m_folder.Path("back.txt");
        std::filesystem::remove(back);
        const ToolRun run = Import(tiledMap, back);
        ASSERT_EQ(run.status, 0) << tiledMap << "\n" << run.err << ReadText(tiledMap);
        EXPECT_EQ(ScratchFolder::Read(back), WrittenBytes(field)) << tiledMap;
    }

    ScratchFolder m_folder;
    std::string m_log;
    std::string m_pathFront;
};

TEST_F(TiledTools, RasterizerDrawsEveryCellAsRenderDoes) {
    const std::vector<std::string> levels = ExampleLevels();
    ASSERT_FALSE(levels.empty());
    // The tileset in the map, and in a file of its own in another folder.
    std::filesystem::create_directory(m_folder.Path("sets"));
    for (const std::string& level : levels) {
        for (const std::string tileset : {"", "sets/kinds.tsx"}) {
            SCOPED_TRACE(level + " " + tileset);
            const std::string tmx = m_folder.Path("level.tmx");
            ASSERT_EQ(Export(level, tmx, m_folder.Path("sprite.bmp"),
                             tileset.empty() ? "" : m_folder.Path(tileset))
                          .status,
                      0);
            ExpectRasterizedAsRendered(level, tmx);
        }
    }
}

// Each folder is reached through a link to a place at another depth: the paths export writes
// are found from the names as given, as Tiled finds them, folding ".." by name. From the
// resolved folders the map would name ../../sheets/sprite.bmp for the sheet below it and
// ../../../sets/kinds.tsx for its tileset, which Tiled looks for outside the scratch folder.
TEST_F(TiledTools, ExportedMapsOpenThroughLinksToOtherDepths) {
    for (const auto& [link, target] : {std::pair{"maps", "a/b/c/maps"}, std::pair{"sets", "a/sets"},
                                       std::pair{"maps/sheets", "a/b/sheets"}}) {
        std::filesystem::create_directories(m_folder.Path(target));
        std::filesystem::create_directory_symlink(m_folder.Path(target), m_folder.Path(link));
    }
    std::filesystem::copy_file(SHEET, m_folder.Path("maps/sheets/sprite.bmp"));
    const std::string level = ROOT + "/examples/maze.txt";
    const std::string tmx = m_folder.Path("maps/level.tmx");
    for (const std::string tileset : {"", "sets/kinds.tsx"}) {
        SCOPED_TRACE(tileset);
        const ToolRun exported = Export(level, tmx, m_folder.Path("maps/sheets/sprite.bmp"),
                                        tileset.empty() ? "" : m_folder.Path(tileset));
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_NE(ReadText(tmx).find(tileset.empty() ? "source=\"sheets/sprite.bmp\""
                                                     : "source=\"../sets/kinds.tsx\""),
                  std::string::npos)
            << ReadText(tmx);
        ExpectRasterizedAsRendered(level, tmx);
    }
}

// A map names a sheet outside its folder tree by its absolute path, so a copy of the map
// elsewhere still draws; a sheet beside or below it moves with the folder. The tileset file
// names the sheet by the same rule from its own folder.
TEST_F(TiledTools, ExportedMapsStillOpenWhenCopiedElsewhere) {
    namespace fs = std::filesystem;
    for (const char* folder : {"installed", "levels/art", "levels/sets", "copy/deeper"}) {
        fs::create_directories(m_folder.Path(folder));
    }
    const std::string level = ROOT + "/examples/maze.txt";
    const std::string tmx = m_folder.Path("levels/level.tmx");
    const std::string copy = m_folder.Path("copy/deeper/level.tmx");
    const std::string installed = m_folder.Path("installed/sprite.bmp");
    fs::copy_file(SHEET, installed);
    fs::copy_file(SHEET, m_folder.Path("levels/art/sprite.bmp"));
    fs::copy_file(SHEET, m_folder.Path("levels/sprite.bmp"));
    struct Case {
        std::string sheet;    // as given to export
        std::string tileset;  // empty: embedded
        std::string named;    // the image's path in the file that names it
        bool bMovesAlone;     // the map alone, copied elsewhere, still draws
    };
    const Case cases[] = {
        {installed, "", installed, true},
        // Through ".." by name: outside the map's folder all the same.
        {m_folder.Path("levels/../installed/sprite.bmp"), "", installed, true},
        {m_folder.Path("levels/sprite.bmp"), "", "sprite.bmp", false},
        {m_folder.Path("levels/art/sprite.bmp"), "", "art/sprite.bmp", false},
        {installed, "levels/sets/kinds.tsx", installed, false},
        {m_folder.Path("levels/art/sprite.bmp"), "levels/sets/kinds.tsx",
         m_folder.Path("levels/art/sprite.bmp"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet + " " + c.tileset);
        const std::string tileset = c.tileset.empty() ? "" : m_folder.Path(c.tileset);
        const ToolRun exported = Export(level, tmx, c.sheet, tileset);
        ASSERT_EQ(exported.status, 0) << exported.err;
        const std::string names = ReadText(tileset.empty() ? tmx : tileset);
        EXPECT_NE(names.find("source=\"" + c.named + "\""), std::string::npos) << names;
        ExpectRasterizedAsRendered(level, tmx);
        fs::copy_file(tmx, copy, fs::copy_options::overwrite_existing);
        if (c.bMovesAlone) {
            ExpectRasterizedAsRendered(level, copy);
        }
    }
}

TEST_F(TiledTools, TiledResavesEveryEncodingWithoutChangingTheLevel) {
    const Field field = SampleField();
    const std::vector<uint32_t> gids = GidsOf(field);
    for (const LayerEncoding& encoding : AllEncodings()) {
        SCOPED_TRACE(encoding.name);
        // Tiled keeps a map's layer encoding when it saves; the fixture's image is our sheet.
        const std::string tmx = m_folder.Write("in.tmx", B(TmxFor(gids, encoding).Text()));
        const std::string tmj = m_folder.Path("tiled.tmj");
        const std::string back = m_folder.Path("tiled.tmx");
        ASSERT_EQ(Tiled({"tiled", "--export-map", "json", tmx, tmj}), 0) << Log();
        const std::string compression = encoding.compression;
        if (!compression.empty()) {
            EXPECT_NE(ReadText(tmj).find("\"compression\":\"" + compression + "\""),
                      std::string::npos)
                << ReadText(tmj);
        }
        ExpectImportGives(tmj, field);
        ASSERT_EQ(Tiled({"tiled", "--export-map", "tmx", tmj, back}), 0) << Log();
        EXPECT_NE(ReadText(back).find(std::string("encoding=\"") + encoding.encoding + "\""),
                  std::string::npos)
            << ReadText(back);
        ExpectImportGives(back, field);
    }
    // Our own export in both formats, through Tiled into the other one.
    const std::string level = m_folder.Write("level.txt", WrittenBytes(field));
    for (const auto& [ours, format, theirs] : {std::tuple{"ours.tmx", "json", "theirs.tmj"},
                                               std::tuple{"ours.tmj", "tmx", "theirs.tmx"}}) {
        SCOPED_TRACE(ours);
        ASSERT_EQ(Export(level, m_folder.Path(ours), m_folder.Path("sprite.bmp")).status, 0);
        ASSERT_EQ(
            Tiled({"tiled", "--export-map", format, m_folder.Path(ours), m_folder.Path(theirs)}), 0)
            << Log();
        ExpectImportGives(m_folder.Path(theirs), field);
    }
    // An exported tileset of its own stays external through Tiled, in both formats.
    for (const auto& [ours, tileset, format, theirs] :
         {std::tuple{"external.tmx", "kinds.tsx", "json", "external.tmj"},
          std::tuple{"external.tmj", "kinds.tsj", "tmx", "external-back.tmx"}}) {
        SCOPED_TRACE(ours);
        ASSERT_EQ(
            Export(level, m_folder.Path(ours), m_folder.Path("sprite.bmp"), m_folder.Path(tileset))
                .status,
            0);
        ASSERT_EQ(
            Tiled({"tiled", "--export-map", format, m_folder.Path(ours), m_folder.Path(theirs)}), 0)
            << Log();
        EXPECT_NE(ReadText(m_folder.Path(theirs)).find(tileset), std::string::npos);
        ExpectImportGives(m_folder.Path(theirs), field);
    }
}

// A level opened through the extension is drawn with the sprite.bmp beside it, else with the
// installed sheet, never with the one in Tiled's working folder: what the editor started in the
// level's folder shows. korridon-map runs here from an installed layout of its own, and the
// program is found before anything runs in the level's folder, so with "." on PATH a
// korridon-map lying there is not run.
TEST_F(TiledTools, TheExtensionOpensALevelWithTheSheetTheEditorShowsInItsFolder) {
    std::filesystem::copy_file(ROOT + "/packaging/tiled/korridon.js",
                               m_folder.Path("home/.config/tiled/extensions/korridon.js"));
    const std::string bin = m_folder.Path("usr/bin");
    const std::string data = bin + "/" + KORRIDON_DATA_FROM_BIN;
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(data);
    std::filesystem::copy_file(TOOL, bin + "/korridon-map");
    std::filesystem::create_directories(bin + "/" KORRIDON_TILED_FROM_BIN);
    std::filesystem::copy_file(KORRIDON_TILED_PATH,
                               bin + "/" KORRIDON_TILED_FROM_BIN "/korridon-map-tiled");
    std::filesystem::copy_file(SHEET, data + "/sprite.bmp");
    m_pathFront = ".:" + bin;
    // Three different sheets: the level's own, the installed one and the one in Tiled's folder.
    const Bytes own = SpriteSheetBmp();
    Bytes other = own;
    for (size_t i = 54; i < other.size(); ++i) {
        other[i] ^= 0x55;
    }
    m_folder.Write("sprite.bmp", other);
    for (const std::string folder : {"levels/own", "levels/bare"}) {
        std::filesystem::create_directories(m_folder.Path(folder));
        m_folder.Write(folder + "/level.txt", ScratchFolder::Read(ROOT + "/examples/maze.txt"));
        const std::string fake =
            m_folder.Write(folder + "/korridon-map", B("#!/bin/sh\ntouch ran\n"));
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    }
    m_folder.Write("levels/own/sprite.bmp", own);
    for (const auto& [folder, sheet] :
         {std::pair{"levels/own", m_folder.Path("levels/own/sprite.bmp")},
          std::pair{"levels/bare", data + "/sprite.bmp"}}) {
        SCOPED_TRACE(folder);
        const std::string opened = m_folder.Path("opened.tmx");
        // By a name relative to Tiled's working folder, as a command line gives it.
        ASSERT_EQ(
            Tiled({"tiled", "--export-map", "tmx", std::string(folder) + "/level.txt", opened}), 0)
            << Log();
        ExpectRasterizedAsRendered(ROOT + "/examples/maze.txt", opened, sheet);
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path(std::string(folder) + "/ran")));
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path("ran")));
    }
}

TEST_F(TiledTools, TiledWithTheExtensionOpensAndSavesMapFiles) {
    std::filesystem::copy_file(ROOT + "/packaging/tiled/korridon.js",
                               m_folder.Path("home/.config/tiled/extensions/korridon.js"));
    for (const std::string& level : ExampleLevels()) {
        SCOPED_TRACE(level);
        const Field field = ReadLevel(level);
        // Opened by Tiled through the extension, saved by Tiled as TMX.
        const std::string opened = m_folder.Path("opened.tmx");
        ASSERT_EQ(Tiled({"tiled", "--export-map", "tmx", level, opened}), 0) << Log();
        ExpectImportGives(opened, field);
        // A TMX saved by Tiled in our format is what import saves.
        const std::string saved = m_folder.Path("saved.txt");
        const std::string imported = m_folder.Path("imported.txt");
        ASSERT_EQ(Tiled({"tiled", "--export-map", "korridon", opened, saved}), 0) << Log();
        ASSERT_EQ(Import(opened, imported).status, 0);
        EXPECT_EQ(ScratchFolder::Read(saved), ScratchFolder::Read(imported));
        EXPECT_EQ(ScratchFolder::Read(saved), WrittenBytes(field));
    }
    // What import refuses, Tiled refuses to save, and leaves no file.
    TmxParts parts = TmxFor(GidsOf(SampleField()), AllEncodings()[0]);
    parts.map.replace(parts.map.find("width=\"26\""), 10, "width=\"27\"");
    parts.layerAttributes.replace(parts.layerAttributes.find("width=\"26\""), 10, "width=\"27\"");
    const std::string wide = m_folder.Write("wide.tmx", B(parts.Text()));
    EXPECT_NE(Tiled({"tiled", "--export-map", "korridon", wide, m_folder.Path("wide.txt")}), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("wide.txt")));
    // The extension's temporary folders are gone (Tiled keeps a lock file of its own there).
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path("home/tmp"))) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("korridon-tiled."))
            << entry.path();
    }
}

// A level whose read is cut short (git's LF-only line ends): Tiled shows the part that was read,
// and saving that over the file would drop the rest. The save over it fails with korridon-map's
// reason as the format's error, which Tiled's save dialog shows; a probe format of the test's own
// hands the korridon format's error on to a file, as the command line prints only that the
// export failed. Saved under another name, the part read is written.
TEST_F(TiledTools, TiledCannotSaveOverACutShortLevel) {
    const std::string extensions = m_folder.Path("home/.config/tiled/extensions/");
    std::filesystem::copy_file(ROOT + "/packaging/tiled/korridon.js", extensions + "korridon.js");
    m_folder.Write("home/.config/tiled/extensions/probe.js",
                   B("tiled.registerMapFormat('korridon-probe', {\n"
                     "    name: 'Korridon save probe (*.txt)', extension: 'txt',\n"
                     "    write: function (map, fileName) {\n"
                     "        var error = '';\n"
                     "        try { error = tiled.mapFormat('korridon').write(map, fileName); }\n"
                     "        catch (e) { error = e.message; }\n"
                     "        var file = new TextFile(fileName + '.error', TextFile.WriteOnly);\n"
                     "        file.write(String(error));\n"
                     "        file.commit();\n"
                     "        return error;\n"
                     "    }\n"
                     "});\n"));
    const Field field = SampleField();
    const Bytes cut = WrittenBytes(field, "\n");
    const std::string level = m_folder.Write("cut.txt", cut);
    for (const std::string format : {"korridon", "korridon-probe"}) {
        SCOPED_TRACE(format);
        EXPECT_NE(Tiled({"tiled", "--export-map", format, level, level}), 0) << Log();
        EXPECT_EQ(ScratchFolder::Read(level), cut);
    }
    const std::string error = ReadText(level + ".error");
    EXPECT_NE(error.find("Saving " + level + " failed (korridon-map exited with 2)"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(level + ": refused: replacing it would drop what its read did not reach "
                                 "(--force replaces it)"),
              std::string::npos)
        << error;

    const std::string other = m_folder.Path("other.txt");
    ASSERT_EQ(Tiled({"tiled", "--export-map", "korridon", level, other}), 0) << Log();
    Field firstRow{};
    firstRow[0] = field[0];
    EXPECT_EQ(ScratchFolder::Read(other), WrittenBytes(firstRow));
}

}  // namespace

namespace {

// What a designer reads in Tiled's dialog is also on the terminal under tiled --export-map, and it
// names the level, never the extension's temporary TMX: a save that import refuses, with the tile
// named as Tiled's status bar names it; a level read cut short, with its line and column said to
// count from 1; a read that fails.
TEST_F(TiledTools, TheExtensionNamesTheLevelAndItsReasonsOnTheTerminal) {
    std::filesystem::copy_file(ROOT + "/packaging/tiled/korridon.js",
                               m_folder.Path("home/.config/tiled/extensions/korridon.js"));
    std::vector<uint32_t> gids = GidsOf(SampleField());
    gids[FIELD_COLS + 1] |= 0x80000000u;  // flipped horizontally
    const std::string flipped =
        m_folder.Write("flipped.tmx", B(TmxFor(gids, AllEncodings()[0]).Text()));
    const std::string saved = m_folder.Path("saved.txt");
    EXPECT_NE(Tiled({"tiled", "--export-map", "korridon", flipped, saved}), 0);
    std::string log = Log();
    EXPECT_NE(log.find(saved + ": error: the tile at 1, 1 (x, y from 0, as Tiled shows them) is "
                               "flipped or rotated"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("korridon-map: " + saved + ": not imported; nothing written"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("korridon-tiled."), std::string::npos) << log;
    EXPECT_EQ(log.find("level.tmx"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(saved));

    std::string wide = std::string(27, '#') + "\r\n";
    for (int i = 1; i < FIELD_ROWS; ++i) {
        wide += std::string(FIELD_COLS, '-') + "\r\n";
    }
    const std::string level = m_folder.Write("wide.txt", B(wide));
    std::filesystem::remove(m_log);
    EXPECT_EQ(Tiled({"tiled", "--export-map", "tmx", level, m_folder.Path("wide.tmx")}), 0);
    log = Log();
    EXPECT_NE(log.find(level + ":1:27: warning: "), std::string::npos) << log;
    EXPECT_NE(log.find(" (line 1, column 27 of the file, counted from 1)\n"), std::string::npos)
        << log;

    const std::string big = m_folder.Write("big.txt", Bytes(1 << 20, '-'));
    std::filesystem::remove(m_log);
    EXPECT_NE(Tiled({"tiled", "--export-map", "tmx", big, m_folder.Path("big.tmx")}), 0);
    log = Log();
    EXPECT_NE(log.find("Opening " + big + " failed"), std::string::npos) << log;
    EXPECT_NE(log.find(big + ": cannot read: 1 MiB or more"), std::string::npos) << log;
}

// Tiled's file dialogs show a script's format as its name followed by " (*.EXTENSION)". A probe
// format, run by Tiled, evaluates the extension's source with a stand-in for tiled that records
// what it registers, and prints the filter the dialogs show.
TEST_F(TiledTools, TheFormatShowsOnceInTiledsFileDialogs) {
    const std::string extension = m_folder.Path("home/.config/tiled/extensions/korridon.js");
    std::filesystem::copy_file(ROOT + "/packaging/tiled/korridon.js", extension);
    m_folder.Write("home/.config/tiled/extensions/probe.js",
                   B("tiled.registerMapFormat('probe', {name: 'Probe', extension: 'probe',\n"
                     "  write: function (map, fileName) {\n"
                     "    var file = new TextFile('" +
                     extension +
                     "', TextFile.ReadOnly);\n"
                     "    var source = file.readAll();\n"
                     "    file.close();\n"
                     "    var filters = [];\n"
                     "    new Function('tiled', source)({registerMapFormat: function (id, f) {\n"
                     "      filters.push(id + ': ' + f.name + ' (*.' + f.extension + ')');\n"
                     "    }});\n"
                     "    console.log('filters: ' + filters.join(', '));\n"
                     "    return '';\n"
                     "  }});\n"));
    const std::string tmx =
        m_folder.Write("any.tmx", B(TmxFor(GidsOf(SampleField()), AllEncodings()[0]).Text()));
    ASSERT_EQ(Tiled({"tiled", "--export-map", "probe", tmx, m_folder.Path("any.probe")}), 0)
        << Log();
    EXPECT_NE(Log().find("filters: korridon: Korridon map (*.txt)\n"), std::string::npos) << Log();
}

// The project template: Tiled finds the extension in the project's extensions folder, and its one
// command checks the level open in Tiled as the file on disk, without saving it first. The command
// is run as Tiled runs it: the program quoted, then the arguments with %mapfile as the quoted path
// of the map and %mappath its folder, split as a shell splits them.
TEST(TiledProject, TheTemplateChecksTheOpenLevelWithoutSavingIt) {
    const nlohmann::json project =
        nlohmann::json::parse(ReadText(ROOT + "/packaging/tiled/korridon.tiled-project"));
    EXPECT_EQ(project.at("extensionsPath"), "extensions");
    EXPECT_EQ(project.at("folders"), nlohmann::json::array({"."}));
    ASSERT_EQ(project.at("commands").size(), 1u);
    const nlohmann::json& command = project.at("commands")[0];
    EXPECT_EQ(command.at("enabled"), true);
    EXPECT_EQ(command.at("saveBeforeExecute"), false);
    EXPECT_EQ(command.at("showOutput"), true);

    ScratchFolder folder;
    std::filesystem::create_directory(folder.Path("maps"));
    const std::string level =
        folder.Write("maps/maze.txt", ScratchFolder::Read(ROOT + "/examples/maze.txt"));
    const auto run = [&](const std::string& map) {
        std::string line = "\"" + command.at("command").get<std::string>() + "\" " +
                           command.at("arguments").get<std::string>();
        line.replace(line.find("%mapfile"), 8, "\"" + map + "\"");
        std::string dir = command.at("workingDirectory").get<std::string>();
        dir.replace(dir.find("%mappath"), 8, std::filesystem::path(map).parent_path().string());
        const std::string out = folder.Path("out.txt");
        const std::string shell = "cd '" + dir + "' && PATH='" +
                                  std::filesystem::path(TOOL).parent_path().string() +
                                  "':\"$PATH\" " + line + " > '" + out + "' 2>&1";
        const int status = std::system(shell.c_str());
        return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out)};
    };
    const auto [clean, cleanOut] = run(level);
    EXPECT_EQ(clean, 0) << cleanOut;
    EXPECT_EQ(cleanOut, "1 file checked, 1 clean, 0 diagnostics\n");
    const std::string lower =
        folder.Write("maps/lower case.txt", B("p" + std::string(FIELD_COLS - 1, '-') + "\r\n"));
    const auto [odd, oddOut] = run(lower);
    EXPECT_EQ(odd, 1) << oddOut;
    EXPECT_NE(oddOut.find(lower + ":1:1: warning: "), std::string::npos) << oddOut;
}

}  // namespace
