// export with sheets of every size it takes and of those it refuses: the tileset holds the sheet's
// whole picture, as many rows of tiles as fit, and the level comes back through import.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "bmp_writer.h"
#include "tiled_test_support.h"

namespace {

std::string SheetOfSize(const ScratchFolder& folder, uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(i * 7);
    }
    const std::string name = std::to_string(width) + "x" + std::to_string(height) + ".bmp";
    return folder.Write(name, EncodeBmp24(width, height, rgb.data()));
}

TEST(ExportSheets, EveryHeightFromOneRowOfTilesUp) {
    ScratchFolder folder;
    const Field field = SampleField();
    const std::string map = folder.Write("level.txt", WrittenBytes(field));
    struct Case {
        uint32_t width, height;
        int tiles;  // whole 16 x 16 tiles in the sheet
    };
    for (const Case& c : std::vector<Case>{{112, 16, 7},
                                           {112, 17, 7},
                                           {112, 31, 7},
                                           {112, 32, 14},
                                           {113, 48, 21},
                                           {130, 16, 8}}) {
        const std::string sheet = SheetOfSize(folder, c.width, c.height);
        for (const char* name : {"level.tmx", "level.tmj"}) {
            SCOPED_TRACE(sheet + " " + name);
            const ToolRun run = Export(map, folder.Path(name), sheet);
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string text = ReadText(folder.Path(name));
            const bool bTmx = std::string(name).ends_with(".tmx");
            const std::string width = std::to_string(c.width);
            const std::string height = std::to_string(c.height);
            const std::string count = std::to_string(c.tiles);
            EXPECT_NE(text.find(bTmx ? "width=\"" + width + "\" height=\"" + height + "\""
                                     : "\"imageheight\":" + height),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(bTmx ? "tilecount=\"" + count + "\"" : "\"tilecount\":" + count),
                      std::string::npos)
                << text;
            const ToolRun back = Import(folder.Path(name), folder.Path("back.txt"));
            ASSERT_EQ(back.status, 0) << back.err;
            EXPECT_EQ(ScratchFolder::Read(folder.Path("back.txt")), WrittenBytes(field));
        }
    }
}

// A sheet that lacks a kind's whole tile cannot become the tileset.
TEST(ExportSheets, SheetsTooSmallForSevenTilesAreRefused) {
    ScratchFolder folder;
    const std::string map = folder.Write("level.txt", WrittenBytes(SampleField()));
    for (const auto& [width, height] : {std::pair{111u, 16u}, std::pair{112u, 15u}}) {
        const std::string sheet = SheetOfSize(folder, width, height);
        const ToolRun run = Export(map, folder.Path("level.tmx"), sheet);
        EXPECT_EQ(run.status, 2) << sheet;
        EXPECT_EQ(run.err, "korridon-map: " + sheet +
                               ": the sprite sheet cannot become a tileset: it needs at least 112 "
                               "x 16 pixels, seven 16 x 16 tiles in its top row\n");
        EXPECT_FALSE(std::filesystem::exists(folder.Path("level.tmx")));
    }
}

}  // namespace

namespace {

// The tool as installed, in a folder of its own: T/bin/korridon-map, its sheet and its helper
// where the installed tool looks for them. Run with its output in T/out.txt and T/err.txt; the
// status.
class InstalledTool {
  public:
    explicit InstalledTool(const ScratchFolder& folder) : m_folder(folder) {
        namespace fs = std::filesystem;
        fs::create_directories(folder.Path("bin"));
        m_tool = folder.Path("bin/korridon-map");
        fs::copy_file(KORRIDON_MAP_PATH, m_tool);
        fs::permissions(m_tool, fs::perms::owner_all);
        const std::string helper = folder.Path("bin/" KORRIDON_TILED_FROM_BIN);
        fs::create_directories(helper);
        fs::copy_file(KORRIDON_TILED_PATH, helper + "/korridon-map-tiled");
        m_sheet = folder.Path("bin/" KORRIDON_DATA_FROM_BIN "/sprite.bmp");
        fs::create_directories(fs::path(m_sheet).parent_path());
    }
    const std::string& Sheet() const { return m_sheet; }

    int Run(const std::string& cwd, const std::string& args) const {
        const std::string command = "cd '" + cwd + "' && '" + m_tool + "' " + args + " >'" +
                                    m_folder.Path("out.txt") + "' 2>'" + m_folder.Path("err.txt") +
                                    "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Err() const { return ReadText(m_folder.Path("err.txt")); }

  private:
    const ScratchFolder& m_folder;
    std::string m_tool;
    std::string m_sheet;
};

// Without --sprites, export takes ./sprite.bmp, else the installed sheet, and names in the map
// the one it loaded.
TEST(ExportSheets, TheSheetFoundIsTheOneTheMapNames) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const InstalledTool tool(folder);
    fs::create_directories(folder.Path("work"));
    folder.Write("work/level.txt", WrittenBytes(SampleField()));

    ASSERT_EQ(tool.Run(folder.Path("work"), "export level.txt -o level.tmx"), 2);
    // Named as the kernel resolves it, with no "..".
    const std::string named = fs::path(tool.Sheet()).lexically_normal().string();
    EXPECT_EQ(tool.Err(), "korridon-map: no sprite sheet found (./sprite.bmp, " + named +
                              "); a Tiled map needs one for its tileset\n");

    folder.Write(fs::relative(tool.Sheet(), folder.Root()).string(),
                 B(ReadText(KORRIDON_SOURCE_DIR "/assets/sprite.bmp")));
    ASSERT_EQ(tool.Run(folder.Path("work"), "export level.txt -o level.tmx"), 0) << tool.Err();
    // Outside the map's folder: named by its absolute path, so the map can be copied elsewhere.
    const std::string installed = fs::path(tool.Sheet()).lexically_normal().string();
    EXPECT_NE(ReadText(folder.Path("work/level.tmx")).find("source=\"" + installed + "\""),
              std::string::npos)
        << installed;

    fs::copy_file(tool.Sheet(), folder.Path("work/sprite.bmp"));
    ASSERT_EQ(tool.Run(folder.Path("work"), "export level.txt -o level.tmx"), 0) << tool.Err();
    EXPECT_NE(ReadText(folder.Path("work/level.tmx")).find("source=\"sprite.bmp\""),
              std::string::npos);
}

}  // namespace
