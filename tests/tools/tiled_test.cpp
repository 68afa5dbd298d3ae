// korridon-map export and import run in-process: the round trip in both formats, every layer
// encoding Tiled writes, external tilesets, and each map that cannot become a level.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "map_bytes.h"
#include "tiled_test_support.h"

namespace {

// Exercises a map converter end to end by comparing exit status, messages and file bytes. The
// round-trip cases start from a field built in code, write it into a temporary folder of their
// own, run Export, Import or both, and expect the level file back byte for byte. Cases that must
// fail expect status 2, a message that names the place, and no output file. Refusals() builds most
// of those failing maps as a table, which a single test then walks through. The last two tests
// skip the tool and call the layer decoders directly. The sprite sheet comes from the source tree,
// so the tests need that tree at run time.
const std::string SHEET = std::string(KORRIDON_SOURCE_DIR) + "/assets/sprite.bmp";

// Uses lstat, so a dangling symbolic link counts as present. Any lstat failure reads as absent,
// which is what the "nothing written" checks rely on.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Two outputs go into a subfolder and one beside the sheet, so the relative image path is checked
// both with and without a "../" step. The final comparison is with the bytes built from the field,
// not with the exported text, so a loss in either direction shows.
TEST(TiledExport, RoundTripsEveryKindInBothFormats) {
    ScratchFolder folder;
    const Field field = SampleField();
    const std::string map = folder.Write("level.txt", WrittenBytes(field));
    std::filesystem::create_directory(folder.Path("out"));
    // The sheet is copied into the scratch folder so that its path relative to the map is short
    // and known in advance: "../sprite.bmp" from out/ and "sprite.bmp" from the root.
    std::filesystem::copy_file(SHEET, folder.Path("sprite.bmp"));
    for (const char* name : {"out/level.tmx", "out/level.tmj", "level.json"}) {
        SCOPED_TRACE(name);
        const ToolRun exported = Export(map, folder.Path(name), folder.Path("sprite.bmp"));
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");
        const std::string text = ReadText(folder.Path(name));
        // The image is named relative to the map, so the folder can move as a whole.
        const bool bSub = std::string(name).starts_with("out/");
        const std::string image = bSub ? "../sprite.bmp" : "sprite.bmp";
        EXPECT_NE(text.find(image), std::string::npos) << text;
        EXPECT_EQ(text.find(folder.Root()), std::string::npos) << text;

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
    // The first two pairs keep map and tileset in the same format and the last two cross them,
    // since a TMX map may name a JSON tileset and the reverse. Each map path comes up twice, so
    // export must also replace a file that is already there without a message.
    for (const auto& [output, tileset] :
         {std::pair{"maps/l.tmx", "sets/k.tsx"}, std::pair{"maps/l.tmj", "sets/k.tsj"},
          std::pair{"maps/l.tmx", "sets/k.tsj"}, std::pair{"maps/l.tmj", "sets/k.tsx"}}) {
        SCOPED_TRACE(std::string(output) + " " + tileset);
        const ToolRun exported =
            Export(map, folder.Path(output), folder.Path("sprite.bmp"), folder.Path(tileset));
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");
        const std::string mapText = ReadText(folder.Path(output));
        EXPECT_NE(mapText.find(std::string("../") + tileset), std::string::npos) << mapText;
        // The sheet's name belongs in the tileset file alone. If it also stood in the map, the
        // tileset would have been embedded as well as referenced.
        EXPECT_EQ(mapText.find("sprite.bmp"), std::string::npos) << mapText;
        const std::string setText = ReadText(folder.Path(tileset));
        EXPECT_NE(setText.find("../sprite.bmp"), std::string::npos) << setText;
        // The kind properties have to move out with the tileset, because import reads a tile's
        // kind from there.
        EXPECT_NE(setText.find("kind"), std::string::npos) << setText;

        const ToolRun imported = Import(folder.Path(output), folder.Path("back.txt"));
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(ScratchFolder::Read(folder.Path("back.txt")), WrittenBytes(field));
    }
}

TEST(TiledExport, EmptyCellsAreTiledsEmptyTile) {
    ScratchFolder folder;
    // A zeroed field with its two opposite corners set: the first cell and the last one, row 12,
    // column 25.
    Field field{};
    field[0][0] = CELL_DOT;
    field[12][25] = CELL_DOLLAR;
    const std::string map = folder.Write("level.txt", WrittenBytes(field));
    ASSERT_EQ(Export(map, folder.Path("level.tmx"), SHEET).status, 0);
    const std::string text = ReadText(folder.Path("level.tmx"));
    // The corners land at index 0 and at 12 * 26 + 25 = 337, and the 336 cells between them must
    // be gid 0. The whole data element is compared, so the line breaks that Csv() puts in are part
    // of what export must write.
    std::vector<uint32_t> gids(TILED_CELL_COUNT, 0);
    gids.front() = 2;
    gids.back() = 7;
    EXPECT_NE(text.find("<data encoding=\"csv\">" + Csv(gids) + "</data>"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(<property name="kind" value="$" />)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<property name="kind" value="-" />)"), std::string::npos) << text;
}

TEST(TiledExport, CutShortMapIsExportedAsTheEditorShowsIt) {
    ScratchFolder folder;
    const std::string map = folder.Write("cut.txt", WrittenBytes(SampleField(), "\n"));
    const ToolRun run = Export(map, folder.Path("cut.tmx"), SHEET);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find(map + ":2:1: warning: read cut short"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("korridon-map: " + map + ": exporting the part that was read"),
              std::string::npos)
        << run.err;
    // The expected field comes from ReadMapBytes on the same bytes rather than from a table, so
    // this test holds export to whatever that reader makes of a damaged map.
    Field field{};
    MapRead read = MapRead::Whole;
    size_t nCut = 0;
    ASSERT_TRUE(ReadMapBytes(WrittenBytes(SampleField(), "\n"), field, read, nCut));
    ASSERT_EQ(Import(folder.Path("cut.tmx"), folder.Path("back.txt")).status, 0);
    // The source was cut short, but the imported file is a full level again, with 13 lines ended
    // by CR LF.
    EXPECT_EQ(ScratchFolder::Read(folder.Path("back.txt")), WrittenBytes(field));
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
    // The extensions of map and tileset are judged separately: .tsx is refused for a map, and
    // .json is refused for a tileset although the round trip above accepts it for a map. The last
    // case has two valid names and a missing sheet, to show that neither output is left behind.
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
        // An empty name has to stay empty to mean "no tileset of its own". Passing it through
        // Path() would give the scratch folder with a slash at the end.
        const std::string tileset = *c.tileset != 0 ? folder.Path(c.tileset) : "";
        const ToolRun run = Export(map, folder.Path(c.output), c.sprites, tileset);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(folder.Path(c.output)));
        EXPECT_TRUE(tileset.empty() || !Exists(tileset));
    }
    // Without --sprites and with no sheet in the current folder or installed beside the tests.
    const std::string here = std::filesystem::current_path();
    // The current folder belongs to the whole process. It is put back straight after the run and
    // before the checks, because later tests share it and this scratch folder is deleted when the
    // test ends.
    std::filesystem::current_path(folder.Root());
    const ToolRun run = Export(map, folder.Path("level.tmx"), "");
    std::filesystem::current_path(here);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no sprite sheet found (./sprite.bmp"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(folder.Path("level.tmx")));
}

// One gid list is written through each encoding as TMX and as JSON, and the results go to separate
// files, so a wrong one can be told apart by format.
TEST(TiledImport, EveryLayerEncodingInBothFormats) {
    ScratchFolder folder;
    const Field field = SampleField();
    const std::vector<uint32_t> gids = GidsOf(field);
    for (const LayerEncoding& encoding : AllEncodings()) {
        SCOPED_TRACE(encoding.name);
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
    // Without an encoding attribute the data element holds child elements instead of text, so the
    // attributes must be cleared before the cells are added.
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
    EXPECT_EQ(B(run.out), WrittenBytes(field));
}

TEST(TiledImport, ExternalTilesetsAndKindsByPosition) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.Path("sets"));
    const Field field = SampleField();
    // A tileset without kind properties maps its top row by position. Its tiles start at gid 11
    // here, behind a tileset that has none of the field's tiles.
    std::vector<uint32_t> gids = GidsOf(field);
    // The tileset in front takes gids 1 to 9, so each used gid moves up by 9: gid 2 becomes 11,
    // and 11 - 10 is still tile 1. Zero must stay zero, because it means an empty cell and belongs
    // to no tileset.
    for (uint32_t& gid : gids) {
        gid = gid == 0 ? 0 : gid + 9;
    }
    // Two rows of seven tiles and no kind properties. The image a.png is not created in the
    // folder, so import has to manage with the tileset's numbers.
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
    // Both tileset formats are read from both map formats. The source path is resolved from the
    // map's folder, here the scratch root.
    for (const char* source : {"sets/plain.tsx", "sets/plain.tsj"}) {
        SCOPED_TRACE(source);
        TmxParts tmx = TmxFor(gids, AllEncodings()[2]);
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
    EXPECT_NE(run.err.find("row2.tmx:5: error: gid 17 at column 6, row 1 maps to no kind"),
              std::string::npos)
        << run.err;
}

// A map that cannot become a level: exit 2, the file and place named, nothing written.
struct Refusal {
    // Each case passes a string literal, so the pointer stays valid after Refusals() has returned.
    const char* name;
    std::string file;   // written as m.tmx or m.tmj by its extension
    std::string where;  // what must follow the file's path in the message
};

std::vector<Refusal> Refusals() {
    const std::vector<uint32_t> gids = GidsOf(SampleField());
    const LayerEncoding& csv = AllEncodings()[0];
    std::vector<Refusal> cases;
    // The file name and the text travel in one string with a newline between them. The test splits
    // it at the first newline, so the name must not contain one.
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
    // Replaces the first match. If the pattern is not found, std::string::replace throws
    // out_of_range, so a case cannot quietly run on an unchanged map after the template text has
    // been edited.
    auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    // Index 26 + 2 is the third cell of the second row, which the messages call column 3, row 2.
    // The top bit of a gid is Tiled's horizontal flip flag, and the low bits still name tile gid
    // 2.
    std::vector<uint32_t> flipped = gids;
    flipped[FIELD_COLS + 2] = 0x80000002u;
    // Index 3 is column 4, row 1. Gid 8 is one past gid 7, the dollar tile that ends the row of
    // kinds.
    std::vector<uint32_t> unknown = gids;
    unknown[3] = 8;
    std::vector<uint32_t> empty(gids.size(), 0);

    tmx(
        "tmx: another size", [&](TmxParts& p) { replace(p.map, "width=\"26\"", "width=\"27\""); },
        ":2: error: the map is 27 x 13 tiles");
    tmx(
        "tmx: infinite", [&](TmxParts& p) { replace(p.map, "infinite=\"0\"", "infinite=\"1\""); },
        ":2: error: an infinite map");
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
        ":5: error: the tile at column 3, row 2 is flipped or rotated");
    tmx(
        "tmx: no kind", [&](TmxParts& p) { p.data = Csv(unknown); },
        ":5: error: gid 8 at column 4, row 1 maps to no kind");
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
        p.data = "&lol3;";
        std::string text = p.Text();
        replace(text, "<map",
                "<!DOCTYPE map [<!ENTITY lol \"1,1,1,1,1,1,1,1,1,1,\">"
                "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>\n<map");
        cases.push_back({"tmx: entity expansion", "m.tmx\n" + text,
                         ":6: error: layer data holds something other than gids"});
    }

    // JSON places are given as a path such as layers[0].data instead of a line. A fault in the map
    // object itself has an empty path, so the message follows the file name directly.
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
        "json: flipped", [&](JsonParts& p) { p.data = JsonFor(flipped, csv).data; },
        ":layers[0].data: error: the tile at column 3, row 2 is flipped or rotated");
    json(
        "json: no kind", [&](JsonParts& p) { p.data = JsonFor(unknown, csv).data; },
        ":layers[0].data: error: gid 8 at column 4, row 1 maps to no kind");
    json(
        "json: second layer",
        [&](JsonParts& p) {
            p.extra = ",{\"type\":\"group\",\"layers\":[{" + p.layer + "," + p.data + "}]}";
        },
        ":layers[1].layers[0].data: error: a second tile layer with tiles (the first is at ");
    // An added layer of zeros at layers[1] must be passed over, while the object layer behind it
    // at layers[2] is refused. An error about a second tile layer would mean that empty layers are
    // counted.
    json(
        "json: empty layers are no second layer but objects are",
        [&](JsonParts& p) {
            p.extra = ",{" + p.layer + "," + JsonFor(empty, csv).data +
                      "},{\"type\":\"objectgroup\",\"objects\":[{\"id\":1}]}";
        },
        ":layers[2].objects: error: an object layer with objects");
    // This works because the sample field's first cell is kind 0, which is written as gid 0.
    // Another value there would leave "[0," unmatched and make replace throw.
    json(
        "json: a string in the data", [&](JsonParts& p) { replace(p.data, "[0,", "[\"0\","); },
        ":layers[0].data[0]: error: layer data holds something other than gids");
    json(
        "json: chunks", [&](JsonParts& p) { p.data = "\"chunks\":[]"; },
        ":layers[0].chunks: error: an infinite map");
    // The value "$$" begins with a valid kind character, so the whole string has to be compared
    // and not just its first character.
    json(
        "json: bad kind",
        [&](JsonParts& p) { replace(p.tileset, "\"value\":\"$\"", "\"value\":\"$$\""); },
        ":tilesets[0].tiles[6].properties[0].value: error: kind '$$' is not one of");
    // Column 156 depends on the length of the map text that JsonParts starts with. Any edit to
    // that text moves the column and this number with it.
    json(
        "json: not JSON", [&](JsonParts& p) { p.map += ","; },
        ": error: not well-formed JSON: parse error at line 1, column 156: syntax error");
    json(
        "json: nested too deep",
        [&](JsonParts& p) { p.extra = "," + std::string(70, '[') + std::string(70, ']'); },
        ": error: nested more than 64 deep");

    // 16 MiB of zeros pack into very little data. A layer is 26 * 13 = 338 cells of 4 bytes, which
    // gives the 1352 bytes in the expected message.
    const Bytes bomb = Deflate(Bytes(size_t{16} << 20, 0), 15);
    for (const char* compression : {"zlib", "gzip", "zstd"}) {
        const Bytes raw(size_t{16} << 20, 0);
        // Window bits of 15 select the zlib wrapper, and adding 16 selects gzip, as zlib defines
        // it.
        const Bytes packed = std::string(compression) == "zstd"   ? Zstd(raw)
                             : std::string(compression) == "zlib" ? bomb
                                                                  : Deflate(raw, 15 + 16);
        TmxParts p = TmxFor(gids, csv);
        p.dataAttributes = std::string("encoding=\"base64\" compression=\"") + compression + "\"";
        p.data = Base64(packed);
        cases.push_back({"tmx: compression bomb", "m.tmx\n" + p.Text(),
                         ":5: error: the layer data decompresses to more than the 1352 bytes"});
    }
    return cases;
}

// The message must start with the full input path followed at once by the expected place, so an
// error on the wrong line fails even if its wording is right. The cases share one output path,
// which has to stay absent from the first case to the last.
TEST(TiledImport, MapsThatCannotBecomeALevelAreRefusedWithTheirPlace) {
    ScratchFolder folder;
    const std::string output = folder.Path("out.txt");
    for (const Refusal& c : Refusals()) {
        SCOPED_TRACE(c.name);
        const size_t newline = c.file.find('\n');
        const std::string input =
            folder.Write(c.file.substr(0, newline), B(c.file.substr(newline + 1)));
        const ToolRun run = Import(input, output);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with(input + c.where)) << run.err;
        EXPECT_NE(run.err.find("korridon-map: " + input + ": not imported; nothing written\n"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(Exists(output));
    }
}

// Opening a FIFO for reading normally blocks until a writer comes, and none ever does here, so a
// missing check would show as a hang. The pipe is tried once as the tileset a map names and once
// as the map itself.
TEST(TiledImport, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
    ScratchFolder folder;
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
    run = Import(folder.Path("fifo.tmx"), folder.Path("out.txt"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "korridon-map: " + folder.Path("fifo.tmx") + ": cannot read: not a regular file\n");
    // No m.txt exists, yet the complaint is about the extension, so the name is judged before the
    // file is read.
    run = Import(folder.Path("m.txt"), folder.Path("out.txt"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("neither TMX"), std::string::npos);
    EXPECT_FALSE(Exists(folder.Path("out.txt")));
}

TEST(TiledLayerData, ABombIsRefusedWithinTheLayersBound) {
    const Bytes raw(size_t{64} << 20, 0);
    for (const auto& [compression, packed] :
         {std::pair{LayerCompression::Zlib, Deflate(raw, 15)},
          std::pair{LayerCompression::Gzip, Deflate(raw, 15 + 16)},
          std::pair{LayerCompression::Zstd, Zstd(raw)}}) {
        std::vector<uint8_t> output;
        std::string error;
        EXPECT_FALSE(DecompressLayer(packed, compression, output, error));
        EXPECT_NE(error.find("decompresses to more than"), std::string::npos) << error;
        // The buffer may have room for one byte more than a layer. Checking capacity and not size
        // shows that the 64 MiB were not allocated on the way to the refusal.
        EXPECT_LE(output.capacity(), TILED_LAYER_BYTES + 1);
    }
    // One byte short and one byte long, so the bound is exact.
    for (const size_t size : {TILED_LAYER_BYTES - 1, TILED_LAYER_BYTES + 1}) {
        LayerGids gids{};
        std::string error;
        EXPECT_FALSE(DecodeLayerBase64(Base64(Deflate(Bytes(size, 0), 15)), LayerCompression::Zlib,
                                       gids, error));
        EXPECT_NE(error, "");
    }
    LayerGids gids{};
    std::string error;
    EXPECT_TRUE(DecodeLayerBase64(Base64(Zstd(Bytes(TILED_LAYER_BYTES, 0))), LayerCompression::Zstd,
                                  gids, error))
        << error;
    // A stream compressor (the zstd program on a pipe) names no size and asks for a window of
    // 128 MiB; the layer still decodes, into its own bound.
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ASSERT_NE(context, nullptr);
    ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 27);
    // When a single call ends the frame, zstd knows the input size and would write it in the
    // header. The flag has to be off for the frame to look like one made from a pipe.
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    const Bytes layer = LittleEndian(GidsOf(SampleField()));
    Bytes packed(ZSTD_compressBound(layer.size()));
    ZSTD_inBuffer in{layer.data(), layer.size(), 0};
    ZSTD_outBuffer out{packed.data(), packed.size(), 0};
    // The output buffer has the worst-case size from ZSTD_compressBound, so one call can finish
    // the frame. A result of 0 means that nothing is left to flush.
    EXPECT_EQ(ZSTD_compressStream2(context, &out, &in, ZSTD_e_end), 0u);
    ZSTD_freeCCtx(context);
    packed.resize(out.pos);
    // Makes sure the frame really lacks its size, since otherwise the decode below would not test
    // this case.
    ASSERT_EQ(ZSTD_getFrameContentSize(packed.data(), packed.size()), ZSTD_CONTENTSIZE_UNKNOWN);
    ASSERT_TRUE(DecodeLayerBase64(Base64(packed), LayerCompression::Zstd, gids, error)) << error;
    // The array held zeros from the decode before, so a call that reported success without filling
    // it would fail here.
    EXPECT_EQ(std::vector<uint32_t>(gids.begin(), gids.end()), GidsOf(SampleField()));
}

// Padding may be left out: "TQ" carries 12 bits, enough for one byte, while a lone "T" has 6 bits
// and is refused. Once padding has begun, neither another letter ("TQ=a") nor a third sign
// ("TQ===") may follow.
TEST(TiledLayerData, Base64TakesPaddingAndWhiteSpaceAndNothingElse) {
    const struct {
        const char* text;
        bool bOk;
        const char* bytes;
    } cases[] = {
        {"TWFu", true, "Man"}, {" TW\nFu\t", true, "Man"}, {"TWE=", true, "Ma"},
        {"TQ==", true, "M"},   {"TQ", true, "M"},          {"T", false, ""},
        {"TQ=a", false, ""},   {"TQ===", false, ""},       {"T$Fu", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_EQ(DecodeBase64(c.text, bytes, error), c.bOk);
        // The bytes are compared after a success only, so what a refused text leaves in the output
        // is not laid down here.
        if (c.bOk) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        }
    }
}

}  // namespace
