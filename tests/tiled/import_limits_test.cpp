// import's reading of files: its bound, at the bound and one byte past it, for a map and for its
// tileset; where it finds a tileset; and its answer when the level cannot be saved.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tiled_map.h"
#include "tiled_test_support.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// text, padded with spaces (which both formats take after the document) to size bytes.
Bytes Padded(const std::string& text, size_t size) {
    Bytes bytes = B(text);
    EXPECT_LE(bytes.size(), size);
    bytes.resize(size, ' ');
    return bytes;
}

TEST(ImportLimits, FilesUpToTheBoundAreReadAndOneBytePastIsRefused) {
    ScratchFolder folder;
    const Field field = SampleField();
    const std::vector<uint32_t> gids = GidsOf(field);
    const std::string out = folder.Path("level.txt");
    const std::string tmx = TmxFor(gids, AllEncodings()[0]).Text();
    const std::string json = JsonFor(gids, AllEncodings()[0]).Text();
    for (const auto& [name, text] : {std::pair{"m.tmx", tmx}, std::pair{"m.tmj", json}}) {
        SCOPED_TRACE(name);
        const std::string map = folder.Write(name, Padded(text, TILED_MAX_FILE_BYTES));
        ToolRun run = Import(map, out);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ScratchFolder::Read(out), WrittenBytes(field));
        ASSERT_EQ(std::remove(out.c_str()), 0);

        folder.Write(name, Padded(text, TILED_MAX_FILE_BYTES + 1));
        run = Import(map, out);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "korridon-map: " + map + ": cannot read: larger than 8 MiB\n");
        EXPECT_FALSE(Exists(out));
    }

    // A tileset file is held to the same bound.
    TmxParts parts = TmxFor(gids, AllEncodings()[0]);
    const std::string tileset = R"(<?xml version="1.0"?><tileset name="k" tilewidth="16" )"
                                R"(tileheight="16" tilecount="7" columns="7"><image )"
                                R"(source="sprite.bmp" width="112" height="16"/></tileset>)";
    parts.tileset = R"(<tileset firstgid="1" source="big.tsx"/>)";
    const std::string map = folder.Write("ext.tmx", B(parts.Text()));
    folder.Write("big.tsx", Padded(tileset, TILED_MAX_FILE_BYTES));
    ToolRun run = Import(map, out);
    ASSERT_EQ(run.status, 0) << run.err;
    folder.Write("big.tsx", Padded(tileset, TILED_MAX_FILE_BYTES + 1));
    run = Import(map, folder.Path("other.txt"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot read the tileset 'big.tsx': larger than 8 MiB"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(Exists(folder.Path("other.txt")));
}

// A level that was read but cannot be saved is a failure, whatever the reason.
TEST(ImportLimits, ASaveThatFailsIsStatusTwo) {
    ScratchFolder folder;
    const std::string map =
        folder.Write("m.tmx", B(TmxFor(GidsOf(SampleField()), AllEncodings()[0]).Text()));
    ASSERT_EQ(mkdir(folder.Path("folder").c_str(), 0755), 0);
    for (const std::string& out : {folder.Path("no/such/level.txt"), folder.Path("folder")}) {
        const ToolRun run = Import(map, out);
        EXPECT_EQ(run.status, 2) << out;
        EXPECT_EQ(run.out, "") << out;
        EXPECT_NE(run.err.find(out), std::string::npos) << run.err;
    }
}

}  // namespace

namespace {

// A tileset's source is relative to the map's folder unless it is absolute.
TEST(ImportTilesets, AnAbsoluteSourceIsTakenAsItIs) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Path("maps"));
    const std::string tileset = folder.Write(
        "k.tsx", B(R"(<?xml version="1.0"?><tileset name="k" tilewidth="16" tileheight="16" )"
                   R"(tilecount="7" columns="7"><image source="sprite.bmp" width="112" )"
                   R"(height="16"/></tileset>)"));
    TmxParts parts = TmxFor(GidsOf(SampleField()), AllEncodings()[0]);
    parts.tileset = "<tileset firstgid=\"1\" source=\"" + tileset + "\"/>";
    const std::string map = folder.Write("maps/m.tmx", B(parts.Text()));
    const ToolRun run = Import(map, folder.Path("level.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ScratchFolder::Read(folder.Path("level.txt")), WrittenBytes(SampleField()));
}

}  // namespace
