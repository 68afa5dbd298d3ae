// korridon-map export and import run in-process: the round trip in both formats, every layer
// encoding Tiled writes, external tilesets, and each map that cannot become a level.

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "map_bytes.h"
#include "tiled_test_support.h"

namespace {

// Takes levels through export to a Tiled map and back through import, and compares the bytes that
// come out with WrittenBytes of the field that went in. Maps for import are put together from
// TmxParts or JsonParts, which start out sound and are then changed in one place, so that an error
// can be tied to that change. Refusals builds the table of maps that must fail; one test writes
// each to disk and checks the status, the place named and that no level appeared. Later tests
// cover shared tileset files, the limit on what one import reads, and files that are not regular.
// SHEET is the real sprite sheet from the source tree, which most exports here use.
const std::string SHEET = std::string(KORRIDON_SOURCE_DIR) + "/assets/sprite.bmp";

// Uses lstat, so a symbolic link counts as existing even if it leads nowhere: a refused run must
// not leave one behind either. An lstat that fails for another reason also gives false.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

TEST(TiledExport, RoundTripsEveryKindInBothFormats) {
    ScratchFolder folder;
    const Field field = SampleField();
    const std::string map = folder.Write("level.txt", WrittenBytes(field));
    std::filesystem::create_directory(folder.Path("out"));
    std::filesystem::copy_file(SHEET, folder.Path("sprite.bmp"));
    // The extension picks the format, and .json is taken as well as .tmj. The first two maps lie
    // in a subfolder, so the sheet in the root is outside their folder; the third lies right
    // beside it.
    for (const char* name : {"out/level.tmx", "out/level.tmj", "level.json"}) {
        SCOPED_TRACE(name);
        const ToolRun exported = Export(map, folder.Path(name), folder.Path("sprite.bmp"));
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");
        const std::string text = ReadText(folder.Path(name));
        // A sheet beside the map is named relative to it, so the folder can move as a whole; one
        // outside the map's folder stays where it is when the map moves, so it is named whole.
        const bool bSub = std::string(name).starts_with("out/");
        const std::string image = bSub ? folder.Path("sprite.bmp") : "sprite.bmp";
        // The quotes are part of the search, so the name must be the entire value and not the tail
        // of a longer path.
        EXPECT_NE(text.find("\"" + image + "\""), std::string::npos) << text;
        // The scratch folder's path may appear in the map exactly when the sheet had to be named
        // by its absolute path.
        EXPECT_EQ(text.find(folder.Root()) == std::string::npos, !bSub) << text;

        // back.txt is replaced on each round without force, which works because a level written by
        // the import reads whole.
        const ToolRun imported = Import(folder.Path(name), folder.Path("back.txt"));
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(ScratchFolder::Read(folder.Path("back.txt")), WrittenBytes(field));
    }
}

// With --tileset the tileset is a file of its own naming the sheet from its folder, and the map
// names the tileset from the map's.
TEST(TiledExport, TilesetOfItsOwnInBothFormats) {
    ScratchFolder folder;
    const Field field = SampleField();
    const std::string map = folder.Write("level.txt", WrittenBytes(field));
    std::filesystem::create_directory(folder.Path("maps"));
    std::filesystem::create_directory(folder.Path("sets"));
    std::filesystem::copy_file(SHEET, folder.Path("sprite.bmp"));
    std::filesystem::copy_file(SHEET, folder.Path("sets/sprite.bmp"));
    // The sheet outside the tileset's folder by its absolute path, the one beside it by its name.
    for (const auto& [output, tileset, sheet, named] :
         {std::tuple{"maps/l.tmx", "sets/k.tsx", "sprite.bmp", folder.Path("sprite.bmp")},
          std::tuple{"maps/l.tmj", "sets/k.tsj", "sprite.bmp", folder.Path("sprite.bmp")},
          std::tuple{"maps/l.tmx", "sets/k.tsj", "sets/sprite.bmp", std::string("sprite.bmp")},
          std::tuple{"maps/l.tmj", "sets/k.tsx", "sets/sprite.bmp", std::string("sprite.bmp")}}) {
        SCOPED_TRACE(std::string(output) + " " + tileset + " " + sheet);
        const ToolRun exported =
            Export(map, folder.Path(output), folder.Path(sheet), folder.Path(tileset));
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");
        const std::string mapText = ReadText(folder.Path(output));
        // Both folders lie side by side, so the way from the map to the tileset starts with ../
        // whatever folder the sheet is in.
        EXPECT_NE(mapText.find(std::string("\"../") + tileset + "\""), std::string::npos)
            << mapText;
        // The sheet and the kinds belong to the tileset file, so the map must not name the sheet a
        // second time.
        EXPECT_EQ(mapText.find("sprite.bmp"), std::string::npos) << mapText;
        const std::string setText = ReadText(folder.Path(tileset));
        EXPECT_NE(setText.find("\"" + named + "\""), std::string::npos) << setText;
        EXPECT_NE(setText.find("kind"), std::string::npos) << setText;

        const ToolRun imported = Import(folder.Path(output), folder.Path("back.txt"));
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(ScratchFolder::Read(folder.Path("back.txt")), WrittenBytes(field));
    }
}

TEST(TiledExport, EmptyCellsAreTiledsEmptyTile) {
    ScratchFolder folder;
    // A zeroed field has only empty cells. Setting the first and the last shows at once that the
    // order is by rows and that both ends are written.
    Field field{};
    field[0][0] = CELL_DOT;
    field[12][25] = CELL_DOLLAR;
    const std::string map = folder.Write("level.txt", WrittenBytes(field));
    ASSERT_EQ(Export(map, folder.Path("level.tmx"), SHEET).status, 0);
    const std::string text = ReadText(folder.Path("level.tmx"));
    std::vector<uint32_t> gids(TILED_CELL_COUNT, 0);
    // A cell's gid is its kind plus 1, as the tileset starts at gid 1: the dot, kind 1, becomes 2
    // and the $, kind 6, becomes 7. An empty cell is written as 0, Tiled's own sign for no tile,
    // and not as 1.
    gids.front() = 2;
    gids.back() = 7;
    EXPECT_NE(text.find("<data encoding=\"csv\">" + Csv(gids) + "</data>"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(<property name="kind" value="$" />)"), std::string::npos) << text;
    // The tileset still has a tile for the empty kind, although the export does not place it.
    EXPECT_NE(text.find(R"(<property name="kind" value="-" />)"), std::string::npos) << text;
}

TEST(TiledExport, CutShortMapIsExportedAsTheEditorShowsIt) {
    ScratchFolder folder;
    // With a bare LF as line end the reader stops at the second line. The export then warns and
    // goes on with what it has, so the status is 0.
    const std::string map = folder.Write("cut.txt", WrittenBytes(SampleField(), "\n"));
    const ToolRun run = Export(map, folder.Path("cut.tmx"), SHEET);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find(map + ":2:1: warning: read cut short"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("korridon-map: " + map + ": exporting the part that was read"),
              std::string::npos)
        << run.err;
    Field field{};
    MapRead read = MapRead::Whole;
    size_t nCut = 0;
    // The expected field comes from reading the same bytes with the program's own reader, so the
    // test holds for whatever part of the level survives the cut.
    ASSERT_TRUE(ReadMapBytes(WrittenBytes(SampleField(), "\n"), field, read, nCut));
    ASSERT_EQ(Import(folder.Path("cut.tmx"), folder.Path("back.txt")).status, 0);
    EXPECT_EQ(ScratchFolder::Read(folder.Path("back.txt")), WrittenBytes(field));
}

// Saving over a map whose read is cut short would drop what the read did not reach: refused as
// normalize refuses it, through a link too, unless forced. A map that reads whole, however its
// bytes differ from the written form, is replaced.
TEST(TiledImport, AMapWhoseReadIsCutShortIsReplacedOnlyWhenForced) {
    ScratchFolder folder;
    const std::string level = folder.Write("level.txt", WrittenBytes(SampleField()));
    ASSERT_EQ(Export(level, folder.Path("level.tmx"), SHEET).status, 0);
    const std::string tmx = folder.Path("level.tmx");
    const Bytes cut = WrittenBytes(Field{}, "\n");
    const std::string target = folder.Write("cut.txt", cut);
    // The link's target is relative and so is resolved from the link's own folder.
    ASSERT_EQ(symlink("cut.txt", folder.Path("link.txt").c_str()), 0);
    for (const std::string name : {"cut.txt", "link.txt"}) {
        SCOPED_TRACE(name);
        const ToolRun run = Import(tmx, folder.Path(name));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  folder.Path(name) +
                      ":2:1: warning: read cut short: a cell byte outside the 26x13 grid "
                      "ends the read; it and the 323 bytes after it are dropped [cut-short]\n"
                      "korridon-map: " +
                      folder.Path(name) +
                      ": refused: replacing it would drop what its read did not reach "
                      "(--force replaces it)\n");
        // Both rounds compare the file behind the names, since a write through the link would
        // change that one.
        EXPECT_EQ(ScratchFolder::Read(target), cut);
    }
    // With force the import through the link must reach the file it leads to, so target is read
    // and not the link's name. This has to come after the refusals, which need the cut file still
    // in place.
    EXPECT_EQ(Import(tmx, folder.Path("link.txt"), true).status, 0);
    EXPECT_EQ(ScratchFolder::Read(target), WrittenBytes(SampleField()));
    // A bare CR as line end reads whole although it is not the written form, so nothing would be
    // lost and no force is needed.
    const std::string whole = folder.Write("whole.txt", WrittenBytes(Field{}, "\r"));
    EXPECT_EQ(Import(tmx, whole).status, 0);
    EXPECT_EQ(ScratchFolder::Read(whole), WrittenBytes(SampleField()));
}

TEST(TiledExport, RefusalsWriteNothing) {
    ScratchFolder folder;
    const std::string map = folder.Write("level.txt", WrittenBytes(SampleField()));
    const std::string small = folder.Write("small.bmp", ScratchFolder::Read(SHEET));
    struct Case {
        const char* output;
        std::string sprites;
        const char* message;
        const char* tileset = "";
    };
    // The cases cover a wrong extension for the map, a tileset's extension on a map and a map's on
    // a tileset, a sheet that is not there and one that is no image. In the last case the
    // tileset's name is good but the sheet is not, so neither of the two files may be written.
    const Case cases[] = {
        {"level.png", SHEET, "neither TMX"},
        {"level.tsx", SHEET, "neither TMX"},
        {"level.tmx", folder.Path("missing.bmp"), "missing.bmp: cannot load the sprite sheet"},
        {"level.tmj", map, "cannot load the sprite sheet"},
        {"level.tmx", SHEET, "set.tmx: the extension says neither a TMX tileset", "set.tmx"},
        {"level.tmx", SHEET, "set.json: the extension says neither a TMX tileset", "set.json"},
        {"level.tmx", folder.Path("missing.bmp"), "cannot load the sprite sheet", "set.tsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.tileset);
        // An empty name must stay empty, as it stands for no tileset file; joined to the folder it
        // would name the folder itself.
        const std::string tileset = *c.tileset != 0 ? folder.Path(c.tileset) : "";
        const ToolRun run = Export(map, folder.Path(c.output), c.sprites, tileset);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(folder.Path(c.output)));
        EXPECT_TRUE(tileset.empty() || !Exists(tileset));
    }
    // Without --sprites and with no sheet in the current folder or installed beside the tests.
    const std::string here = std::filesystem::current_path();
    // The search for a sheet starts in the current folder, so the test moves to one without a
    // sprite.bmp. It moves back before the checks, so that a failure does not leave later tests in
    // the wrong folder.
    std::filesystem::current_path(folder.Root());
    const ToolRun run = Export(map, folder.Path("level.tmx"), "");
    std::filesystem::current_path(here);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no sprite sheet found (./sprite.bmp"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(folder.Path("level.tmx")));
}

TEST(TiledImport, EveryLayerEncodingInBothFormats) {
    ScratchFolder folder;
    const Field field = SampleField();
    const std::vector<uint32_t> gids = GidsOf(field);
    for (const LayerEncoding& encoding : AllEncodings()) {
        SCOPED_TRACE(encoding.name);
        // The same gids go through each encoding in both formats, and each result must equal the
        // same bytes; a fault in one encoding shows up under its name in the trace.
        const std::string tmx = folder.Write("m.tmx", B(TmxFor(gids, encoding).Text()));
        ToolRun run = Import(tmx, folder.Path("from-tmx.txt"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ScratchFolder::Read(folder.Path("from-tmx.txt")), WrittenBytes(field));
        const std::string json = folder.Write("m.tmj", B(JsonFor(gids, encoding).Text()));
        run = Import(json, folder.Path("from-json.txt"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ScratchFolder::Read(folder.Path("from-json.txt")), WrittenBytes(field));
    }
    // Tiled's oldest layout, one element a cell.
    TmxParts parts;
    // Without an encoding attribute the data is a list of tile elements, one for each cell, empty
    // ones included.
    parts.dataAttributes.clear();
    for (uint32_t gid : gids) {
        parts.data += "<tile gid=\"" + std::to_string(gid) + "\"/>";
    }
    const std::string tmx = folder.Write("xml.tmx", B(parts.Text()));
    ASSERT_EQ(Import(tmx, folder.Path("xml.txt")).status, 0);
    EXPECT_EQ(ScratchFolder::Read(folder.Path("xml.txt")), WrittenBytes(field));
    // Standard output takes the map as it would be saved.
    const ToolRun run = Import(tmx, "-");
    EXPECT_EQ(run.status, 0);
    // The whole of standard output must be the level's bytes, so no other message may go there.
    EXPECT_EQ(B(run.out), WrittenBytes(field));
}

TEST(TiledImport, ExternalTilesetsAndKindsByPosition) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.Path("sets"));
    const Field field = SampleField();
    // A tileset without kind properties maps its top row by position. Its tiles start at gid 11
    // here, behind a tileset that has none of the field's tiles.
    std::vector<uint32_t> gids = GidsOf(field);
    for (uint32_t& gid : gids) {
        // Moves the tiles up by nine to make room for the first tileset's gids 1 to 9. The dot
        // goes from 2 to 11 and the $ from 7 to 16, both counted from the second tileset's first
        // gid, 10. A 0 stays 0, since it means no tile in any numbering.
        gid = gid == 0 ? 0 : gid + 9;
    }
    folder.Write("sets/plain.tsx",
                 B(R"(<?xml version="1.0"?><tileset name="p" tilewidth="16" tileheight="16" )"
                   R"(tilecount="14" columns="7"><image source="a.png" width="112" )"
                   R"(height="32"/></tileset>)"));
    folder.Write("sets/plain.tsj",
                 B(R"({"type":"tileset","tilewidth":16,"tileheight":16,"tilecount":14,)"
                   R"("columns":7,"image":"a.png","imagewidth":112,"imageheight":32})"));
    const std::string first =
        R"(<tileset firstgid="1" name="o" tilewidth="16" tileheight="16" tilecount="9" )"
        R"(columns="3"><image source="o.png" width="48" height="48"/></tileset>)";
    for (const char* source : {"sets/plain.tsx", "sets/plain.tsj"}) {
        SCOPED_TRACE(source);
        TmxParts tmx = TmxFor(gids, AllEncodings()[2]);
        // The source is a path relative to the map's own folder, and both formats of tileset file
        // are tried from both formats of map.
        tmx.tileset = first + "<tileset firstgid=\"10\" source=\"" + source + "\"/>";
        ASSERT_EQ(Import(folder.Write("ext.tmx", B(tmx.Text())), folder.Path("a.txt")).status, 0);
        EXPECT_EQ(ScratchFolder::Read(folder.Path("a.txt")), WrittenBytes(field));

        JsonParts json = JsonFor(gids, AllEncodings()[0]);
        json.tileset = R"({"firstgid":1,"name":"o","tilewidth":16,"tileheight":16,)"
                       R"("tilecount":9,"columns":3},{"firstgid":10,"source":")" +
                       std::string(source) + "\"}";
        const ToolRun run = Import(folder.Write("ext.tmj", B(json.Text())), folder.Path("b.txt"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ScratchFolder::Read(folder.Path("b.txt")), WrittenBytes(field));
    }
    // Tile 7 of that tileset is in its second row: no kind.
    gids[5] = 10 + 7;
    TmxParts tmx = TmxFor(gids, AllEncodings()[0]);
    tmx.tileset = first + R"(<tileset firstgid="10" source="sets/plain.tsx"/>)";
    const ToolRun run = Import(folder.Write("row2.tmx", B(tmx.Text())), folder.Path("c.txt"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(
        run.err.find(
            "row2.tmx:5: error: gid 17 at 5, 0 (x, y from 0, as Tiled shows them) maps to no kind"),
        std::string::npos)
        << run.err;
}

// A tileset file is reached through a path in the map, which may lead anywhere (another user's
// link to a file of root's, say): its refusal names the file and the place and shows none of its
// bytes, where the same fault in the map itself is quoted.
TEST(TiledImport, ATilesetsRefusalShowsNoneOfItsBytes) {
    ScratchFolder folder;
    const std::vector<uint32_t> gids = GidsOf(SampleField());
    // Starts of a tileset with the right tile size, left open for the cases to complete, so that
    // the reader gets past the size check and reaches the kind.
    const std::string head = R"({"tilewidth":16,"tileheight":16,)";
    const std::string tsx = R"(<tileset tilewidth="16" tileheight="16">)";
    struct Case {
        const char* name;
        const char* file;  // the tileset's name, by which its format is chosen
        std::string bytes;
        std::string expected;  // what follows the tileset's path in the message
    };
    // SECRET stands where a message about the map itself might quote the text. A place is part of
    // the message only where it gives nothing away: an old kind under id 3 is named as
    // tileproperties.3.kind, but under the key SECRET the place stops at tileproperties, because
    // the key is itself text from the file.
    const std::vector<Case> cases = {
        {"not JSON at all", "t.tsj", "SECRET=1\n",
         ": error: not well-formed JSON: parse error at line 1, column 1: syntax error while "
         "parsing value - invalid literal\n"},
        {"a string that never ends", "t.tsj", "\"SECRET\n",
         ": error: not well-formed JSON: parse error at line 2, column 0: syntax error while "
         "parsing value - invalid string: control character U+000A (LF) must be escaped to "
         "\\u000A or \\n\n"},
        {"a number too large", "t.tsj", "[1e99999]",
         ": error: not well-formed JSON: number overflow\n"},
        {"a size that is no number", "t.tsj", R"({"tilewidth":"SECRET"})",
         ":tilewidth: error: 'tilewidth' is not a whole number\n"},
        {"a kind that is no kind", "t.tsj",
         head + R"("tiles":[{"id":0,"properties":)" + R"([{"name":"kind","value":"SECRET"}]}]})",
         ":tiles[0].properties[0].value: error: the kind is not one of the map characters - . P "
         "C # ! $\n"},
        {"an old kind under a key of its own", "t.tsj",
         head + R"("tileproperties":{"SECRET":{"kind":"SECRET"}}})",
         ":tileproperties: error: the kind is not one of the map characters - . P C # ! $\n"},
        {"an old kind under an id", "t.tsj", head + R"("tileproperties":{"3":{"kind":"SECRET"}}})",
         ":tileproperties.3.kind: error: the kind is not one of the map characters - . P C # ! "
         "$\n"},
        {"TSX: a size that is no number", "t.tsx", R"(<tileset tilewidth="SECRET"/>)",
         ":1: error: 'tilewidth' is not a whole number\n"},
        {"TSX: a kind that is no kind", "t.tsx",
         tsx + R"(<tile id="0"><properties><property name="kind" value="SECRET"/>)" +
             "</properties></tile></tileset>",
         ":1: error: the kind is not one of the map characters - . P C # ! $\n"},
        {"TSX: a kind in the text", "t.tsx",
         tsx + R"(<tile id="0"><properties><property name="kind">SECRET</property>)" +
             "</properties></tile></tileset>",
         ":1: error: the kind is not one of the map characters - . P C # ! $\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written anew for each case, and the map around it stays sound, so the error
        // comes from the tileset.
        folder.Write(c.file, B(c.bytes));
        TmxParts map = TmxFor(gids, AllEncodings()[0]);
        map.tileset = std::string(R"(<tileset firstgid="1" source=")") + c.file + "\"/>";
        const ToolRun run = Import(folder.Write("m.tmx", B(map.Text())), folder.Path("a.txt"));
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(folder.Path(c.file) + c.expected), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("SECRET"), std::string::npos) << run.err;
        // The number that overflows is also text from the file, so its digits must not be shown
        // either.
        EXPECT_EQ(run.err.find("99999"), std::string::npos) << run.err;
    }
    // The map the user named is quoted as before.
    JsonParts json = JsonFor(gids, AllEncodings()[0]);
    // The same kind of fault, now in the map: the message may quote what was last read, up to the
    // S that broke the syntax.
    json.map += R"(,"nextlayerid":SECRET)";
    const ToolRun run = Import(folder.Write("m.tmj", B(json.Text())), folder.Path("a.txt"));
    EXPECT_NE(run.err.find("invalid literal; last read: '\"nextlayerid\":S'"), std::string::npos)
        << run.err;
}

// The case itself: root imports a map whose tileset is another user's link, in a shared sticky
// folder, to a file only root may read. Whether the kernel follows the link (fs.protected_symlinks)
// or not, the message shows none of the file.
TEST(TiledImport, AnotherUsersLinkToARootOnlyFileShowsNoneOfIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to own the secret and to give the link to another user";
    }
    ScratchFolder folder;
    ASSERT_EQ(mkdir(folder.Path("shared").c_str(), 0777), 0);
    // The mode given to mkdir is reduced by the umask, so the open, sticky mode is set again with
    // chmod.
    ASSERT_EQ(chmod(folder.Path("shared").c_str(), 01777), 0);
    const std::string secret = folder.Write("secret.json", B("\"SECRET-PASSWORD\n"));
    // Restricts the file to its owner, root, whatever mode it was created with.
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string link = folder.Path("shared/set.tsj");
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away the secret
    // file instead.
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    TmxParts map = TmxFor(GidsOf(SampleField()), AllEncodings()[0]);
    map.tileset = R"(<tileset firstgid="1" source="shared/set.tsj"/>)";
    const ToolRun run = Import(folder.Write("m.tmx", B(map.Text())), folder.Path("a.txt"));
    // The reason for the refusal depends on the kernel's setting, so the message is not compared:
    // only the status, the absence of the marker and the absence of a level hold in both cases.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find("SECRET"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(folder.Path("a.txt")));
}

// A map that cannot become a level: exit 2, the file and place named, nothing written.
struct Refusal {
    const char* name;
    // Holds the file's name and its contents in one string, parted by the first newline; the
    // contents may have more of them.
    std::string file;   // written as m.tmx or m.tmj by its extension
    // Compared from the very start of standard error, right after the path. For TMX it begins with
    // a line number, for JSON with a path such as :layers[0].data, or with nothing but the colon
    // when the fault is in the map as a whole or the text cannot be parsed.
    std::string where;  // what must follow the file's path in the message
};

std::vector<Refusal> Refusals() {
    const std::vector<uint32_t> gids = GidsOf(SampleField());
    const LayerEncoding& csv = AllEncodings()[0];
    std::vector<Refusal> cases;
    // Starts from a fresh, valid map each time and applies one change, so cases do not affect each
    // other. The change runs before the call returns, which is why callers can capture loop
    // variables by reference.
    auto tmx = [&](const char* name, auto change, const char* where) {
        TmxParts parts = TmxFor(gids, csv);
        change(parts);
        cases.push_back({name, "m.tmx" + std::string("\n") + parts.Text(), where});
    };
    auto json = [&](const char* name, auto change, const char* where) {
        JsonParts parts = JsonFor(gids, csv);
        change(parts);
        cases.push_back({name, "m.tmj" + std::string("\n") + parts.Text(), where});
    };
    // Replaces the first match only. If the text to change is not there, find gives npos and
    // string::replace throws, so a case cannot pass on an unchanged map without notice.
    auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    std::vector<uint32_t> flipped = gids;
    // Index 26 + 2 is the cell at column 2 of row 1. Its gid is 2 with the highest bit set, which
    // marks a transformed tile.
    flipped[FIELD_COLS + 2] = 0x80000002u;
    std::vector<uint32_t> unknown = gids;
    // The seven kinds have gids 1 to 7, so 8 is the first that no tileset covers.
    unknown[3] = 8;
    std::vector<uint32_t> empty(gids.size(), 0);

    tmx(
        "tmx: another size", [&](TmxParts& p) { replace(p.map, "width=\"26\"", "width=\"27\""); },
        ":2: error: the map is 27 x 13 tiles");
    tmx(
        "tmx: infinite", [&](TmxParts& p) { replace(p.map, "infinite=\"0\"", "infinite=\"1\""); },
        ":2: error: an infinite map");
    // Chunks are how an infinite map stores its cells, so they are refused even though the map's
    // own attribute still says 0.
    tmx(
        "tmx: chunks", [&](TmxParts& p) { p.data = "<chunk x=\"0\" y=\"0\"/>"; },
        ":5: error: an infinite map");
    tmx(
        "tmx: isometric", [&](TmxParts& p) { replace(p.map, "orthogonal", "isometric"); },
        ":2: error: the map's orientation is 'isometric'");
    tmx(
        "tmx: map tiles of 32",
        [&](TmxParts& p) { replace(p.map, "tilewidth=\"16\"", "tilewidth=\"32\""); },
        ":2: error: the map's tiles are 32 x 16");
    tmx(
        "tmx: tileset tiles of 32",
        [&](TmxParts& p) { replace(p.tileset, "tileheight=\"16\"", "tileheight=\"32\""); },
        ":3: error: the tileset's tiles are 16 x 32");
    tmx(
        "tmx: second layer with tiles",
        [&](TmxParts& p) {
            p.extra = "<group><layer width=\"26\" height=\"13\">\n<data encoding=\"csv\">" +
                      Csv(gids) + "</data></layer></group>\n";
        },
        ":22: error: a second tile layer with tiles (the first is at ");
    tmx(
        "tmx: flipped", [&](TmxParts& p) { p.data = Csv(flipped); },
        ":5: error: the tile at 2, 1 (x, y from 0, as Tiled shows them) is flipped or rotated");
    tmx(
        "tmx: no kind", [&](TmxParts& p) { p.data = Csv(unknown); },
        ":5: error: gid 8 at 3, 0 (x, y from 0, as Tiled shows them) maps to no kind");
    tmx(
        "tmx: bad kind property",
        [&](TmxParts& p) { replace(p.tileset, "value=\"C\"", "value=\"X\""); },
        ":3: error: kind 'X' is not one of the map characters");
    tmx(
        "tmx: too few cells", [&](TmxParts& p) { p.data = "1,2,3"; },
        ":5: error: the layer data holds fewer than 338 cells");
    tmx(
        "tmx: too many cells", [&](TmxParts& p) { p.data = Csv(gids) + ",1"; },
        ":19: error: the layer data holds more than 338 cells");
    tmx(
        "tmx: too many <tile> elements",
        [&](TmxParts& p) {
            p.dataAttributes = "";
            p.data.clear();
            // The loop runs once more than there are cells and so makes 339 elements.
            for (size_t i = 0; i <= gids.size(); ++i) {
                p.data += "<tile gid=\"1\"/>";
            }
        },
        ":5: error: the layer data holds more than 338 cells");
    tmx(
        "tmx: not a number", [&](TmxParts& p) { p.data = Csv(gids) + "\n\n,x"; },
        ":21: error: layer data holds something other than gids");
    tmx(
        "tmx: layer of another size",
        [&](TmxParts& p) { replace(p.layerAttributes, "height=\"13\"", "height=\"12\""); },
        ":4: error: the layer is 26 x 12 tiles");
    tmx(
        "tmx: objects",
        [&](TmxParts& p) {
            p.extra = "<objectgroup id=\"2\">\n<object id=\"1\"/></objectgroup>\n";
        },
        ":22: error: an object layer with objects");
    // Each turn wraps the groups built so far in another one, giving 70 in one another, well past
    // the limit of 64.
    tmx(
        "tmx: groups nested too deep",
        [&](TmxParts& p) {
            std::string groups;
            for (int i = 0; i < 70; ++i) {
                groups = "<group>" + groups + "</group>";
            }
            p.extra = groups + "\n";
        },
        ":21: error: nested more than 64 deep");
    tmx(
        "tmx: missing external tileset",
        [&](TmxParts& p) { p.tileset = "<tileset firstgid=\"1\" source=\"gone.tsx\"/>"; },
        ":3: error: cannot read the tileset 'gone.tsx': No such file or directory");
    tmx(
        "tmx: not XML", [&](TmxParts& p) { p.map += "<"; }, ":2: error: not well-formed XML");
    tmx(
        "tmx: unknown compression",
        [&](TmxParts& p) { p.dataAttributes = "encoding=\"base64\" compression=\"lz4\""; },
        ":5: error: unknown layer compression 'lz4'");
    {
        // Entities that would expand to a billion cells are never expanded: the data stays text.
        TmxParts p = TmxFor(gids, csv);
        // If they were expanded, the three entities would give 7 x 9 x 10 = 630 cells, and the
        // message would be about too many. The expected one speaks of something other than gids,
        // so the reference itself was what the reader saw.
        p.data = "&lol3;";
        std::string text = p.Text();
        replace(text, "<map",
                "<!DOCTYPE map [<!ENTITY lol \"1,1,1,1,1,1,1,1,1,1,\">"
                "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>\n<map");
        cases.push_back({"tmx: entity expansion", "m.tmx\n" + text,
                         ":6: error: layer data holds something other than gids"});
    }

    // JSON places are paths from the root of the document, since a parsed value no longer has a
    // line. A fault in the map object itself has no path at all.
    json(
        "json: another size",
        [&](JsonParts& p) { replace(p.map, "\"height\":13", "\"height\":12"); },
        ": error: the map is 26 x 12 tiles");
    json(
        "json: infinite", [&](JsonParts& p) { replace(p.map, "false", "true"); },
        ": error: an infinite map");
    json(
        "json: hexagonal", [&](JsonParts& p) { replace(p.map, "orthogonal", "hexagonal"); },
        ": error: the map's orientation is 'hexagonal'");
    json(
        "json: tileset tiles of 8",
        [&](JsonParts& p) { replace(p.tileset, "\"tilewidth\":16", "\"tilewidth\":8"); },
        ":tilesets[0]: error: the tileset's tiles are 8 x 16");
    json(
        "json: a tile id that is no whole number",
        [&](JsonParts& p) { replace(p.tileset, "{\"id\":6,", "{\"id\":6.5,"); },
        ":tilesets[0].tiles[6].id: error: 'id' is not a whole number: 6.5");
    // data holds the whole member with its key, so it can be exchanged for that of another map
    // without touching the rest of the layer.
    json(
        "json: flipped", [&](JsonParts& p) { p.data = JsonFor(flipped, csv).data; },
        ":layers[0].data: error: the tile at 2, 1 (x, y from 0, as Tiled shows them) is flipped or "
        "rotated");
    json(
        "json: no kind", [&](JsonParts& p) { p.data = JsonFor(unknown, csv).data; },
        ":layers[0].data: error: gid 8 at 3, 0 (x, y from 0, as Tiled shows them) maps to no kind");
    json(
        "json: second layer",
        [&](JsonParts& p) {
            p.extra = ",{\"type\":\"group\",\"layers\":[{" + p.layer + "," + p.data + "}]}";
        },
        ":layers[1].layers[0].data: error: a second tile layer with tiles (the first is at ");
    // The added layer at index 1 is all zeros and is passed over. The object layer after it is the
    // one refused, and its index 2 shows that the empty layer was still counted in the path.
    json(
        "json: empty layers are no second layer but objects are",
        [&](JsonParts& p) {
            p.extra = ",{" + p.layer + "," + JsonFor(empty, csv).data +
                      "},{\"type\":\"objectgroup\",\"objects\":[{\"id\":1}]}";
        },
        ":layers[2].objects: error: an object layer with objects");
    json(
        "json: an image layer with an image",
        [&](JsonParts& p) { p.extra = ",{\"type\":\"imagelayer\",\"image\":\"a.png\"}"; },
        ":layers[1].image: error: an image layer with an image cannot become a level");
    json(
        "json: a group's layers that are no list",
        [&](JsonParts& p) { p.extra = ",{\"type\":\"group\",\"layers\":{}}"; },
        ":layers[1].layers: error: not a list");
    // The first cell is 0, so this turns it into the string "0". A number written as a string is
    // not taken as a gid.
    json(
        "json: a string in the data", [&](JsonParts& p) { replace(p.data, "[0,", "[\"0\","); },
        ":layers[0].data[0]: error: layer data holds something other than gids");
    json(
        "json: chunks", [&](JsonParts& p) { p.data = "\"chunks\":[]"; },
        ":layers[0].chunks: error: an infinite map");
    // A kind is a single map character, so even a valid one written twice is refused.
    json(
        "json: bad kind",
        [&](JsonParts& p) { replace(p.tileset, "\"value\":\"$\"", "\"value\":\"$$\""); },
        ":tilesets[0].tiles[6].properties[0].value: error: kind '$$' is not one of");
    json(
        "json: not JSON", [&](JsonParts& p) { p.map += ","; },
        ": error: not well-formed JSON: parse error at line 1, column 156: syntax error");
    // The added lists are already inside the map object and its layers list, so 70 brackets make a
    // depth of 72.
    json(
        "json: nested too deep",
        [&](JsonParts& p) { p.extra = "," + std::string(70, '[') + std::string(70, ']'); },
        ": error: nested more than 64 deep");

    // Layer data is one piece of text: anything beside it would be passed over unread.
    tmx(
        "tmx: an element after the CSV", [&](TmxParts& p) { p.data = Csv(gids) + "<x/>"; },
        ":19: error: the layer data holds more than its encoded text");
    tmx(
        "tmx: CDATA after the CSV", [&](TmxParts& p) { p.data = Csv(gids) + "<![CDATA[,1]]>"; },
        ":19: error: the layer data holds more than its encoded text");
    tmx(
        "tmx: an element before the CSV", [&](TmxParts& p) { p.data = "\n<x/>" + Csv(gids); },
        ":6: error: the layer data holds more than its encoded text");
    // The part is replaced as a whole because the data and its attributes must fit each other. A
    // tile element is valid in unencoded data, but beside encoded text it is refused.
    tmx(
        "tmx: an element after base64",
        [&](TmxParts& p) {
            p = TmxFor(gids, AllEncodings()[2]);
            p.data += "<tile gid=\"1\"/>";
        },
        ":5: error: the layer data holds more than its encoded text");
    // "infinite" as Tiled reads it: Qt's toInt of the attribute.
    for (const char* value : {"1", " 1 ", "+1", "-1", "2147483647"}) {
        // White space around the number and a sign are accepted, and whatever whole number is not
        // 0 means infinite. 2147483647 is the largest that counts; one more overflows, and the
        // importing test expects that as finite.
        tmx(
            "tmx: infinite",
            [&](TmxParts& p) {
                replace(p.map, "infinite=\"0\"", "infinite=\"" + std::string(value) + "\"");
            },
            ":2: error: an infinite map");
    }
    // ... and of a JSON value.
    for (const char* value : {"1", "\"1\"", "0.5", "-2", "2147483648", "1e300"}) {
        // These fix the edges together with the finite values in the importing test: 0.5 is
        // infinite but 0.4 is not, and 2147483648 is infinite but 4294967296 is not.
        json(
            "json: infinite",
            [&](JsonParts& p) {
                replace(p.map, "\"infinite\":false", "\"infinite\":" + std::string(value));
            },
            ": error: an infinite map");
    }
    json(
        "json: a NUL and bytes after the document",
        [&](JsonParts& p) { p.extra = "]}\n\n" + std::string(1, '\0') + "{\"layers\":[]"; },
        ": error: bytes after the end of the JSON document, from line 5, column 1");
    json(
        "json: bytes after the document", [&](JsonParts& p) { p.extra = "]} {"; },
        ": error: not well-formed JSON: parse error at line 3");

    // Every one of the four transform bits, in every encoding of both formats; the highest gid
    // without them is no transform but a tile of no tileset.
    for (const LayerEncoding& encoding : AllEncodings()) {
        for (const uint32_t bit : {0x80000000u, 0x40000000u, 0x20000000u, 0x10000000u}) {
            std::vector<uint32_t> changed = gids;
            // The low bits keep a valid gid, 2, so the transform bit is the only reason to refuse
            // the cell.
            changed[FIELD_COLS + 2] = bit | 2u;
            TmxParts t = TmxFor(changed, encoding);
            cases.push_back({"tmx: a transform bit", "m.tmx\n" + t.Text(),
                             ":5: error: the tile at 2, 1 (x, y from 0, as Tiled shows them) is "
                             "flipped or rotated"});
            JsonParts j = JsonFor(changed, encoding);
            cases.push_back({"json: a transform bit", "m.tmj\n" + j.Text(),
                             ":layers[0].data: error: the tile at 2, 1 (x, y from 0, as Tiled "
                             "shows them) is flipped"});
        }
        std::vector<uint32_t> changed = gids;
        // The four high bits are clear and the other 28 are set, which gives 268435455. The
        // message must show that number and speak of no kind, not of a flipped tile.
        changed[1] = 0x0FFFFFFFu;
        cases.push_back({"tmx: the highest plain gid", "m.tmx\n" + TmxFor(changed, encoding).Text(),
                         ":5: error: gid 268435455 at 1, 0 (x, y from 0, as Tiled shows them) maps "
                         "to no kind"});
        cases.push_back({"json: the highest plain gid",
                         "m.tmj\n" + JsonFor(changed, encoding).Text(),
                         ":layers[0].data: error: gid 268435455 at 1, 0 (x, y from 0, as Tiled "
                         "shows them) maps to no"});
    }
    // First gids and tile counts at their edges, and negative numbers.
    for (const char* firstGid : {"0", "-1", "2147483648"}) {
        // Valid first gids run from 1 to 2147483647; the upper end is among the maps that import.
        // The bad tileset is added behind a good one on the same line, so the map would otherwise
        // be sound.
        tmx(
            "tmx: first gid out of range",
            [&](TmxParts& p) {
                p.tileset += "<tileset firstgid=\"" + std::string(firstGid) +
                             "\" tilewidth=\"16\" tileheight=\"16\"/>";
            },
            ":3: error: first gid");
        json(
            "json: first gid out of range",
            [&](JsonParts& p) {
                p.tileset += ",{\"firstgid\":" + std::string(firstGid) +
                             ",\"tilewidth\":16,\"tileheight\":16}";
            },
            ":tilesets[1].firstgid: error: first gid");
    }
    // With six tiles from gid 1 the last is gid 6. The field's third cell has gid 7, so it falls
    // outside although the tileset still describes that tile.
    tmx(
        "tmx: a tile past the tile count",
        [&](TmxParts& p) { replace(p.tileset, "tilecount=\"7\"", "tilecount=\"6\""); },
        ":5: error: gid 7 at 2, 0 (x, y from 0, as Tiled shows them) maps to no kind");
    json(
        "json: a tile past the tile count",
        [&](JsonParts& p) { replace(p.tileset, "\"tilecount\":7", "\"tilecount\":6"); },
        ":layers[0].data: error: gid 7 at 2, 0 (x, y from 0, as Tiled shows them) maps to no kind");
    // A negative count leaves no tiles. The first cell is empty and needs none, so the refusal
    // comes at the second, gid 4.
    tmx(
        "tmx: a negative tile count",
        [&](TmxParts& p) { replace(p.tileset, "tilecount=\"7\"", "tilecount=\"-7\""); },
        ":5: error: gid 4 at 1, 0 (x, y from 0, as Tiled shows them) maps to no kind");
    {
        // No tile count leaves no tiles, not even the first.
        std::vector<uint32_t> first = gids;
        // Gid 1 is the tile of the empty kind. With a count of 0 even this one belongs to no
        // tileset, and the cell is not treated as empty.
        first[0] = 1;
        tmx(
            "tmx: a tile count of 0",
            [&](TmxParts& p) {
                p.data = Csv(first);
                replace(p.tileset, "tilecount=\"7\"", "tilecount=\"0\"");
            },
            ":5: error: gid 1 at 0, 0 (x, y from 0, as Tiled shows them) maps to no kind");
    }
    // The number is read as signed and printed as written, not as a huge unsigned width.
    tmx(
        "tmx: a negative width",
        [&](TmxParts& p) { replace(p.map, "width=\"26\"", "width=\"-26\""); },
        ":2: error: the map is -26 x 13 tiles");
    // The place is the kind property, not the id: the id is checked when a kind is to be stored
    // under it.
    json(
        "json: a negative tile id",
        [&](JsonParts& p) { replace(p.tileset, "\"id\":3", "\"id\":-3"); },
        ":tilesets[0].tiles[3].properties[0].value: error: tile id -3 is out of range");
    tmx(
        "tmx: a tile id past 31 bits",
        [&](TmxParts& p) { replace(p.tileset, "id=\"3\"", "id=\"2147483648\""); },
        ":3: error: tile id 2147483648 is out of range");
    // Nesting one past the limit (the limit itself is in the maps that import).
    json(
        "json: 65 deep",
        [&](JsonParts& p) { p.extra = "," + std::string(63, '[') + std::string(63, ']'); },
        ": error: nested more than 64 deep");
    // The limit counts the groups in one another: 64 still import, so 65 is the first depth
    // refused. In JSON the map object and the layers list count as well, so there 63 added
    // brackets reach 65 and 62 reach 64.
    tmx(
        "tmx: groups 65 deep",
        [&](TmxParts& p) {
            std::string groups;
            for (int i = 0; i < 65; ++i) {
                groups = "<group>" + groups + "</group>";
            }
            p.extra = groups + "\n";
        },
        ":21: error: nested more than 64 deep");
    // Numbers past 32 bits in every plain layout.
    for (const char* big : {"4294967296", "99999999999999999999999"}) {
        tmx(
            "tmx: CSV past 32 bits", [&](TmxParts& p) { p.data = big + Csv(gids).substr(2); },
            ":5: error: a gid larger than 4294967295");
        json(
            "json: a number past 32 bits",
            [&](JsonParts& p) { replace(p.data, "[0,", "[" + std::string(big) + ","); },
            ":layers[0].data[0]: error: layer data holds something other than gids");
    }
    {
        TmxParts p;
        p.dataAttributes.clear();
        // The layer has only this one cell, yet the message is about the size of the number: a gid
        // is checked as it is read, before the cells are counted.
        p.data = "<tile gid=\"4294967296\"/>";
        cases.push_back({"tmx: a tile element past 32 bits", "m.tmx\n" + p.Text(),
                         ":5: error: a gid larger than 4294967295"});
    }
    // The minus sign is refused as a character that cannot be part of a gid; the number is not
    // wrapped to a large unsigned one.
    tmx(
        "tmx: a negative CSV number", [&](TmxParts& p) { p.data = "-1" + Csv(gids).substr(2); },
        ":5: error: layer data holds something other than gids");
    // Bytes after the end of a compressed stream.
    for (const int windowBits : {15, 15 + 16}) {
        TmxParts p = TmxFor(gids, csv);
        // In zlib's interface 15 window bits give a zlib stream, and adding 16 gives a gzip one.
        p.dataAttributes = std::string("encoding=\"base64\" compression=\"") +
                           (windowBits == 15 ? "zlib" : "gzip") + "\"";
        Bytes packed = Deflate(LittleEndian(gids), windowBits);
        // The stream before this byte is complete and holds a full layer, so the one byte left
        // over is the only fault.
        packed.push_back(0);
        p.data = Base64(packed);
        cases.push_back({"tmx: a byte after the stream", "m.tmx\n" + p.Text(),
                         ":5: error: bytes after the end of the compressed layer data"});
    }
    // A stream that stops short and one that is no stream, in each compression.
    for (const std::string compression : {"zlib", "gzip", "zstd"}) {
        const Bytes raw = LittleEndian(gids);
        const Bytes whole =
            compression == "zstd" ? Zstd(raw) : Deflate(raw, compression == "zlib" ? 15 : 31);
        // The copy leaves whole untouched, since the shortened stream is cut from it below.
        Bytes corrupt = whole;
        corrupt[0] ^= 0xFF;  // the header's first byte
        // Half of a good stream ends early, while a wrong first byte breaks the header. The two
        // must be told apart in each of the compressions.
        for (const auto& [packed, message] :
             {std::pair{Bytes(whole.begin(), whole.begin() + whole.size() / 2),
                        ":5: error: the compressed layer data ends early"},
              std::pair{corrupt, ":5: error: the compressed layer data is corrupt"}}) {
            TmxParts p = TmxFor(gids, csv);
            p.dataAttributes = "encoding=\"base64\" compression=\"" + compression + "\"";
            p.data = Base64(packed);
            cases.push_back({"tmx: a broken stream", "m.tmx\n" + p.Text(), message});
        }
    }
    // Columns worked out from the image: the margin counts on both sides, the spacing between.
    for (const char* image : {R"(width="111" height="16")", R"(width="113" height="18" margin="1")",
                              R"(width="129" height="16" spacing="3")"}) {
        // Without a columns attribute the count comes from the image. Seven tiles of 16 need 112,
        // so 111 gives six; a margin of 1 on both sides makes it 114, so 113 gives six; six gaps
        // of 3 make it 130, so 129 gives six. Gid 7 then falls into the second row, where no kind
        // is given by position.
        tmx(
            "tmx: six columns from the image",
            [&](TmxParts& p) {
                std::string attributes = image;
                std::string tilesetAttributes;
                // Margin and spacing are written with the image for easy reading, but in TMX they
                // are attributes of the tileset, so they are moved over before the element is
                // built.
                for (const char* name : {" margin=\"1\"", " spacing=\"3\""}) {
                    if (const size_t at = attributes.find(name); at != std::string::npos) {
                        attributes.erase(at, std::strlen(name));
                        tilesetAttributes += name;
                    }
                }
                p.tileset = "<tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\"" +
                            tilesetAttributes + "><image source=\"a.png\" " + attributes +
                            "/></tileset>";
            },
            ":5: error: gid 7 at 2, 0 (x, y from 0, as Tiled shows them) maps to no kind");
    }

    // The columns are given, so the image's width is not needed to work them out; it must be a
    // number all the same.
    tmx(
        "tmx: an image width that is no number",
        [&](TmxParts& p) {
            p.tileset =
                "<tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\" "
                "tilecount=\"7\" columns=\"7\"><image source=\"a.png\" width=\"wide\" "
                "height=\"16\"/></tileset>";
        },
        ":3: error: 'width' is not a whole number: wide");

    // 16 MiB of zeros pack into a small stream. The zlib form is made once, ahead of the loop.
    const Bytes bomb = Deflate(Bytes(size_t{16} << 20, 0), 15);
    for (const char* compression : {"zlib", "gzip", "zstd"}) {
        const Bytes raw(size_t{16} << 20, 0);
        const Bytes packed = std::string(compression) == "zstd"   ? Zstd(raw)
                             : std::string(compression) == "zlib" ? bomb
                                                                  : Deflate(raw, 15 + 16);
        TmxParts p = TmxFor(gids, csv);
        p.dataAttributes = std::string("encoding=\"base64\" compression=\"") + compression + "\"";
        p.data = Base64(packed);
        // A layer is 338 gids of 4 bytes, 1352 in all, so decoding can be refused as soon as more
        // than that comes out, whatever the full size would be.
        cases.push_back({"tmx: compression bomb", "m.tmx\n" + p.Text(),
                         ":5: error: the layer data decompresses to more than the 1352 bytes"});
    }
    return cases;
}

TEST(TiledImport, MapsThatCannotBecomeALevelAreRefusedWithTheirPlace) {
    ScratchFolder folder;
    // The name is the same for all cases. None may create the file, so finding it after a run
    // points to that case.
    const std::string output = folder.Path("out.txt");
    for (const Refusal& c : Refusals()) {
        SCOPED_TRACE(c.name);
        // Splits at the first newline only, giving the file's name and its text; the text's own
        // newlines stay as they are.
        const size_t newline = c.file.find('\n');
        const std::string input =
            folder.Write(c.file.substr(0, newline), B(c.file.substr(newline + 1)));
        const ToolRun run = Import(input, output);
        EXPECT_EQ(run.status, 2);
        // starts_with requires the place to be the first thing printed. The closing line that
        // nothing was written is looked for separately, as it comes after the message.
        EXPECT_TRUE(run.err.starts_with(input + c.where)) << run.err;
        EXPECT_NE(run.err.find("korridon-map: " + input + ": not imported; nothing written\n"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(Exists(output));
    }
}

// What Tiled writes or reads in some version and a real file may hold: each imports as the level.
TEST(TiledImport, WhatTiledReadsIsImported) {
    const std::vector<uint32_t> gids = GidsOf(SampleField());
    const LayerEncoding& csv = AllEncodings()[0];
    // Packed as in the refusals, but there is no place to expect: each of these must give the
    // bytes of the same sample level.
    std::vector<std::pair<std::string, std::string>> cases;  // name, then "m.tmx\n" and the text
    auto tmx = [&](const std::string& name, auto change) {
        TmxParts parts = TmxFor(gids, csv);
        change(parts);
        cases.emplace_back(name, "m.tmx\n" + parts.Text());
    };
    auto json = [&](const std::string& name, auto change) {
        JsonParts parts = JsonFor(gids, csv);
        change(parts);
        cases.emplace_back(name, "m.tmj\n" + parts.Text());
    };
    auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    // Tiled reads "infinite" with Qt's toInt: anything but a whole number is 0, a finite map.
    for (const char* value : {"0", "true", "", "0x1", "1.0", "2147483648"}) {
        // The text must be a decimal whole number that fits 32 bits with its sign. true, 0x1 and
        // 1.0 are not, and 2147483648 is one too large, so all of them give 0 and the map counts
        // as finite.
        tmx(std::string("tmx: infinite=") + value, [&](TmxParts& p) {
            replace(p.map, "infinite=\"0\"", "infinite=\"" + std::string(value) + "\"");
        });
    }
    // The string "true" does not mean true here, and a null, a list or an object is finite as well
    // instead of being an error.
    for (const char* value : {"0", "0.4", "-0.5", "\"true\"", "\"yes\"", "null", "[1]", "{}",
                              "\"1.5\"", "4294967296"}) {
        json(std::string("json: infinite ") + value, [&](JsonParts& p) {
            replace(p.map, "\"infinite\":false", "\"infinite\":" + std::string(value));
        });
    }
    // Layer data as Tiled writes it, and as its reader takes it.
    tmx("tmx: CDATA", [&](TmxParts& p) { p.data = "<![CDATA[" + Csv(gids) + "]]>"; });
    tmx("tmx: a comment beside the data", [&](TmxParts& p) { p.data = "<!-- a -->" + Csv(gids); });
    // The white space is added outside the encoded text and must be dropped before it is decoded.
    tmx("tmx: base64 in white space", [&](TmxParts& p) {
        p = TmxFor(gids, AllEncodings()[3]);
        p.data = "\n   " + p.data + "\n  ";
    });
    tmx("tmx: CSV in lines with spaces", [&](TmxParts& p) {
        std::string text = Csv(gids);
        // The replacement puts a space in front of the comma, which moves it one place on. The
        // search therefore goes on at + 3, behind it; starting at + 1 would find the same comma
        // again and never end.
        for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', at + 3)) {
            text.replace(at, 1, " ,\r\n");
        }
        p.data = text;
    });
    tmx("tmx: Tiled 1.9's class and compression level", [&](TmxParts& p) {
        p = TmxFor(gids, AllEncodings()[4]);
        // map holds the element's attributes as text that is still open at the end, so more can
        // simply be appended.
        p.map += R"( class="c" compressionlevel="-1" tiledversion="1.9.2")";
    });
    json("json: version as a number, class, compression level", [&](JsonParts& p) {
        replace(p.map, "\"version\":\"1.8\"", "\"version\":1.2,\"class\":\"c\"");
        p.map += ",\"compressionlevel\":-1";
    });
    json("json: data as base64 without compression", [&](JsonParts& p) {
        p.data = JsonFor(gids, AllEncodings()[1]).data;
        // Removes the member instead of leaving it empty: without any compression named the base64
        // text is plain gids.
        replace(p.data, "\"compression\":\"\",", "");
    });
    // Limits at their edge: 64 deep, the largest first gid, columns from the image.
    json("json: 64 deep",
         [&](JsonParts& p) { p.extra = "," + std::string(62, '[') + std::string(62, ']'); });
    tmx("tmx: groups 64 deep", [&](TmxParts& p) {
        std::string groups;
        for (int i = 0; i < 64; ++i) {
            groups = "<group>" + groups + "</group>";
        }
        p.extra = groups + "\n";
    });
    // The largest first gid that is accepted; one more is among the refusals. The sample uses none
    // of this tileset's tiles, so only its range is tested.
    tmx("tmx: first gid 2147483647", [&](TmxParts& p) {
        p.tileset += R"(<tileset firstgid="2147483647" tilewidth="16" tileheight="16"/>)";
    });
    // The widths that just hold seven columns: 7 x 16 = 112, two margins of 1 make 114, and six
    // gaps of 3 make 130. One pixel less on each gives six columns, which the refusals test.
    for (const char* image : {R"(width="112" height="16")", R"(width="114" height="18" margin="1")",
                              R"(width="130" height="16" spacing="3")"}) {
        tmx(std::string("tmx: seven columns from ") + image, [&](TmxParts& p) {
            std::string attributes = image;
            std::string tilesetAttributes;
            for (const char* name : {" margin=\"1\"", " spacing=\"3\""}) {
                if (const size_t at = attributes.find(name); at != std::string::npos) {
                    attributes.erase(at, std::strlen(name));
                    tilesetAttributes += name;
                }
            }
            p.tileset = R"(<tileset firstgid="1" tilewidth="16" tileheight="16")" +
                        tilesetAttributes + R"(><image source="a.png" )" + attributes +
                        "/></tileset>";
        });
    }
    {
        // Tiled 1.1's JSON keeps tile properties by id beside the tiles; here they name the kinds
        // in the second row, which by position would be none.
        std::vector<uint32_t> second = gids;
        for (uint32_t& gid : second) {
            // Moves each tile down one row of seven: the $ goes from gid 7 to 14, which is tile id
            // 13. Empty cells stay 0.
            gid = gid == 0 ? 0 : gid + KIND_COUNT;
        }
        JsonParts p = JsonFor(second, csv);
        p.tileset = R"({"firstgid":1,"tilewidth":16,"tileheight":16,"tilecount":14,"columns":7,)"
                    R"("tileproperties":{)";
        // Writes one entry for each kind under its id in the second row, so the $, kind 6, stands
        // under "13". The ids count from 0 while gids count from the first gid, 1.
        for (int32_t kind = 0; kind < KIND_COUNT; ++kind) {
            p.tileset += std::string(kind > 0 ? "," : "") + "\"" +
                         std::to_string(kind + KIND_COUNT) + "\":{\"kind\":\"" +
                         KIND_CHARS[static_cast<size_t>(kind)] + "\"}";
        }
        p.tileset += "}}";
        cases.emplace_back("json: Tiled 1.1's tileproperties", "m.tmj\n" + p.Text());
    }
    ScratchFolder folder;
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        const size_t newline = file.find('\n');
        const std::string input =
            folder.Write(file.substr(0, newline), B(file.substr(newline + 1)));
        const ToolRun run = Import(input, folder.Path("out.txt"));
        // A failed import ends the test here, since out.txt might still hold the right level from
        // the case before.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ScratchFolder::Read(folder.Path("out.txt")), WrittenBytes(SampleField()));
    }
}

// Without a tile layer a map holds no level (an empty tile layer is an empty level): refused,
// naming the layers that are there.
TEST(TiledImport, MapsWithoutATileLayerAreRefusedNamingTheirLayers) {
    const std::string head = R"(<map orientation="orthogonal" width="26" height="13" )"
                             R"(tilewidth="16" tileheight="16">)";
    const std::string jsonHead = R"({"orientation":"orthogonal","width":26,"height":13,)"
                                 R"("tilewidth":16,"tileheight":16)";
    // Ten empty object layers, two more than the message names: it lists the first eight and gives
    // the number of the rest.
    std::string many;
    for (int i = 0; i < 10; ++i) {
        many += "<objectgroup name=\"o" + std::to_string(i) + "\"/>";
    }
    // The object layers here hold no objects and the image layer's source is empty, so the earlier
    // refusals for such content do not apply. Layers inside a group are listed after the group. A
    // name of 50 characters is cut to 40 and three dots, and a JSON map without a layers member is
    // named without a path.
    const struct {
        const char* file;
        std::string text;
        std::string message;
    } cases[] = {
        {"m.tmx", head + "</map>", ":1: error: no tile layer; the map has no layers"},
        {"m.tmx",
         head + R"(<objectgroup name="a"/><imagelayer name="b"><image source=""/></imagelayer>)" +
             R"(<group name="g"><objectgroup name="c"/></group></map>)",
         ":1: error: no tile layer; found: objectgroup \"a\", imagelayer \"b\", group \"g\", "
         "objectgroup \"c\""},
        {"m.tmx", head + many + "</map>",
         ":1: error: no tile layer; found: objectgroup \"o0\", objectgroup \"o1\", "
         "objectgroup \"o2\", objectgroup \"o3\", objectgroup \"o4\", objectgroup \"o5\", "
         "objectgroup \"o6\", objectgroup \"o7\" and 2 more"},
        {"m.tmj", jsonHead + "}", ": error: no tile layer; the map has no layers"},
        {"m.tmj", jsonHead + R"(,"layers":[]})",
         ":layers: error: no tile layer; the map has no layers"},
        {"m.tmj",
         jsonHead + R"(,"layers":[{"type":"group","name":"g","layers":[{"type":"objectgroup",)" +
             R"("name":")" + std::string(50, 'x') + R"(","objects":[]}]}]})",
         ":layers: error: no tile layer; found: group \"g\", objectgroup \"" +
             std::string(40, 'x') + "...\""},
    };
    ScratchFolder folder;
    const std::string output = folder.Path("out.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string input = folder.Write(c.file, B(c.text));
        const ToolRun run = Import(input, output);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with(input + c.message)) << run.err;
        EXPECT_FALSE(Exists(output));
    }
    // One empty tile layer is the empty level.
    const std::string input = folder.Write(
        "e.tmx", B(TmxFor(std::vector<uint32_t>(TILED_CELL_COUNT, 0), AllEncodings()[0]).Text()));
    // The output must be a full, written level of empty cells: a layer with nothing in it is still
    // a level.
    ASSERT_EQ(Import(input, output).status, 0);
    EXPECT_EQ(ScratchFolder::Read(output), WrittenBytes(Field{}));
}

// A tileset file is read once however often, and by whatever names, the map names it: the
// reader asks the loader about the file the kernel opened, not about the name.
TEST(TiledImport, EachTilesetFileIsReadOnce) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.Path("sets"));
    const std::string tsx = std::string(R"(<tileset name="k" tilewidth="16" tileheight="16" )") +
                            R"(tilecount="7" columns="7">)" + TSX_TILES + "</tileset>";
    folder.Write("sets/k.tsx", B(tsx));
    // The same bytes as k.tsx but a file of its own, so it has to be read again: files are told
    // apart by identity, not by content.
    folder.Write("sets/copy.tsx", B(tsx));
    std::filesystem::create_hard_link(folder.Path("sets/k.tsx"), folder.Path("sets/hard.tsx"));
    // Three more ways to the first file: a hard link, a symbolic link beside it, and below a link
    // to the whole folder.
    std::filesystem::create_symlink("k.tsx", folder.Path("sets/soft.tsx"));
    std::filesystem::create_symlink("sets", folder.Path("link"));
    TmxParts parts = TmxFor(GidsOf(SampleField()), AllEncodings()[0]);
    // Drops the tileset inside the map, so that the kinds can come only from the files.
    parts.tileset.clear();
    uint32_t nFirstGid = 1;
    // Sixteen rounds of six names make 96 tilesets. Their first gids are 1, 101, 201 and so on,
    // leaving room for the seven tiles of each. The sample's gids 1 to 7 fall in the first.
    for (int i = 0; i < 16; ++i) {
        for (const char* name : {"sets/k.tsx", "sets/hard.tsx", "sets/soft.tsx", "link/k.tsx",
                                 "./sets/../sets/k.tsx", "sets/copy.tsx"}) {
            parts.tileset +=
                "<tileset firstgid=\"" + std::to_string(nFirstGid) + "\" source=\"" + name + "\"/>";
            nFirstGid += 100;
        }
    }
    const std::string map = folder.Write("m.tmx", B(parts.Text()));
    const TilesetLoader loader = ImportTilesetLoader(map);
    std::vector<std::string> read;
    // Passes each request on to the real loader and notes the name only if the file was actually
    // read. bKnown marks a file that the loader found among those already known. Calling
    // ReadTiledMap directly is what lets this wrapper take the loader's place.
    const TilesetLoader counting = [&](const std::string& source, const auto& known,
                                       size_t nMaxBytes, TilesetFile& file, std::string& error) {
        const bool bOk = loader(source, known, nMaxBytes, file, error);
        if (bOk && !file.bKnown) {
            read.push_back(source);
        }
        return bOk;
    };
    Field field{};
    TiledError error;
    ASSERT_TRUE(
        ReadTiledMap(ScratchFolder::Read(map), map, TiledFormat::Tmx, counting, field, error))
        << FormatTiledError(error);
    EXPECT_EQ(field, SampleField());
    // Each file appears once, under the name by which it was first reached; the five names of
    // k.tsx leave a single entry.
    EXPECT_EQ(read, (std::vector<std::string>{"sets/k.tsx", "sets/copy.tsx"}));
}

// One import reads and decodes at most 32 MiB, whether in tileset files or in layers.
TEST(TiledImport, OneImportReadsAndDecodesAtMost32MiB) {
    ScratchFolder folder;
    // Tileset files of 7 MiB each: four fit, five do not.
    const std::string tsx = std::string(R"(<tileset name="k" tilewidth="16" tileheight="16" )") +
                            R"(tilecount="7" columns="7"><!--)" +
                            std::string(size_t{7} << 20, 'x') + "--></tileset>";
    for (int i = 0; i < 5; ++i) {
        folder.Write("set" + std::to_string(i) + ".tsx", B(tsx));
    }
    // Four files are 28 MiB and five are 35 MiB, on either side of the limit. The bulk is an XML
    // comment, so the tilesets themselves are small and valid, and each is below the limit on its
    // own.
    for (const int nSets : {4, 5}) {
        SCOPED_TRACE(nSets);
        TmxParts parts = TmxFor(GidsOf(SampleField()), AllEncodings()[0]);
        for (int i = 0; i < nSets; ++i) {
            // The first gids start at 100, behind the map's own tileset, which still provides the
            // sample's tiles.
            parts.tileset += "<tileset firstgid=\"" + std::to_string(100 + i * 100) +
                             "\" source=\"set" + std::to_string(i) + ".tsx\"/>";
        }
        const std::string map = folder.Write("sets.tmx", B(parts.Text()));
        const ToolRun run = Import(map, folder.Path("out.txt"));
        if (nSets == 4) {
            EXPECT_EQ(run.status, 0) << run.err;
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(
                run.err.find(map + ":3: error: cannot read the tileset 'set4.tsx': the import "
                                   "would read and decode more than 32 MiB in all; refused"),
                std::string::npos)
                << run.err;
            EXPECT_FALSE(Exists(folder.Path("out.txt")));
        }
        // Removes the level of the round that succeeded, so that the next check for its absence is
        // about the next run.
        std::filesystem::remove(folder.Path("out.txt"));
    }
    // Empty layers in zlib, each a few bytes that decode to a whole layer: 20,000 fit, 30,000 not.
    const std::string empty =
        "<layer width=\"26\" height=\"13\"><data encoding=\"base64\" compression=\"zlib\">" +
        Base64(Deflate(Bytes(TILED_LAYER_BYTES, 0), 15)) + "</data></layer>";
    // Each layer decodes to 1352 bytes: 20,000 of them give about 27 million and 30,000 about 40.6
    // million, against a limit of 33,554,432. Since they are all empty, none counts as a second
    // layer with tiles, and the total alone decides.
    for (const int nLayers : {20000, 30000}) {
        SCOPED_TRACE(nLayers);
        TmxParts parts = TmxFor(GidsOf(SampleField()), AllEncodings()[0]);
        for (int i = 0; i < nLayers; ++i) {
            parts.extra += empty;
        }
        const std::string map = folder.Write("layers.tmx", B(parts.Text()));
        const ToolRun run = Import(map, folder.Path("out.txt"));
        if (nLayers == 20000) {
            EXPECT_EQ(run.status, 0) << run.err;
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(map + ":21: error: the import would read and decode more than "
                                         "32 MiB in all; refused"),
                      std::string::npos)
                << run.err.substr(0, 300);
            EXPECT_FALSE(Exists(folder.Path("out.txt")));
        }
        std::filesystem::remove(folder.Path("out.txt"));
    }
}

TEST(TiledImport, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
    ScratchFolder folder;
    // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
    // here, so an import that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(folder.Path("fifo.tsx").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(folder.Path("fifo.tmx").c_str(), 0600), 0);
    TmxParts parts = TmxFor(GidsOf(SampleField()), AllEncodings()[0]);
    parts.tileset = "<tileset firstgid=\"1\" source=\"fifo.tsx\"/>";
    const std::string map = folder.Write("m.tmx", B(parts.Text()));
    ToolRun run = Import(map, folder.Path("out.txt"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot read the tileset 'fifo.tsx': not a regular file"),
              std::string::npos)
        << run.err;
    // Now the map itself is the FIFO. The message then comes from the command and has no place in
    // a map, as nothing was read.
    run = Import(folder.Path("fifo.tmx"), folder.Path("out.txt"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "korridon-map: " + folder.Path("fifo.tmx") + ": cannot read: not a regular file\n");
    // This file does not exist, and the message is still about the extension, so the format is
    // settled before the file is opened.
    run = Import(folder.Path("m.txt"), folder.Path("out.txt"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("neither TMX"), std::string::npos);
    // A regular file whose size says 0 is read to its end: this thread's name in /proc, "{}".
    char name[17] = {};
    // The kernel writes at most 16 bytes with the closing NUL, so the buffer has one to spare. The
    // old name is kept to be put back afterwards.
    ASSERT_EQ(prctl(PR_GET_NAME, name), 0);
    ASSERT_EQ(prctl(PR_SET_NAME, "{}"), 0);
    // The link's .json extension selects the format, while the bytes come from /proc, where a
    // file's size is given as 0.
    ASSERT_EQ(symlink("/proc/self/comm", folder.Path("comm.json").c_str()), 0);
    run = Import(folder.Path("comm.json"), folder.Path("out.txt"));
    // The thread gets its own name back before the checks, as the change would otherwise last
    // beyond this test.
    prctl(PR_SET_NAME, name);
    EXPECT_EQ(run.status, 2);
    // That 'width' is missing shows that the braces were read and parsed as an empty object.
    // Trusting the size of 0 would have given empty text, which is not well-formed JSON.
    EXPECT_EQ(run.err, folder.Path("comm.json") + ": error: 'width' is missing\nkorridon-map: " +
                           folder.Path("comm.json") + ": not imported; nothing written\n");
    EXPECT_FALSE(Exists(folder.Path("out.txt")));
}

}  // namespace
