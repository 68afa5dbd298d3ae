// import's reading of files: its bound, at the bound and one byte past it, for a map and for its
// tileset; its memory whatever the files' shape; where it finds a tileset; and its answer when
// the level cannot be saved.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "measured_run.h"
#include "tiled_map.h"
#include "tiled_reader.h"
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

// What an import holds is bounded whatever its files' shape: a document's tree takes many times
// its bytes (8 MiB of "{}" once took 316 MiB, and a map with tilesets up to the import's bound
// up to 546), so the trees are counted against their own bound. Each shape at a small size that
// imports and at the file bound that does not, in both formats, the map alone and with four
// tileset files of the largest size: the peak stays within twice the trees' bound over the
// floor (the files' bytes, pugixml's copy of them, the sanitizers' shadow and quarantine).
TEST(ImportLimits, MemoryIsBoundedWhateverTheFilesShape) {
    ScratchFolder folder;
    const std::vector<uint32_t> gids = GidsOf(SampleField());
    // n bytes at most of item repeated, each after the first behind separator.
    auto repeat = [](size_t nBytes, const std::string& item, const std::string& separator) {
        std::string text = item;
        while (text.size() + separator.size() + item.size() <= nBytes) {
            text += separator + item;
        }
        return text;
    };
    const size_t SMALL = size_t{64} << 10;
    const size_t LARGE = TILED_MAX_FILE_BYTES - 4096;
    struct Case {
        std::string name;
        std::string map;  // the file to import, in the folder
        int status;
    };
    std::vector<Case> cases;
    for (const size_t nBytes : {SMALL, LARGE}) {
        const int status = nBytes == SMALL ? 0 : 2;
        const std::string size = std::to_string(nBytes);
        if (nBytes == LARGE) {
            // Elements that just fit: pugixml builds a tree near the bound.
            TmxParts tmx = TmxFor(gids, AllEncodings()[0]);
            tmx.extra = repeat(size_t{3} << 19, "<a b=\"\"/>", "");
            folder.Write("within.tmx", B(tmx.Text()));
            cases.push_back({"tmx: elements just within the bound", "within.tmx", 0});
        }
        JsonParts json = JsonFor(gids, AllEncodings()[0]);
        json.extra = "," + repeat(nBytes, "{}", ",");
        folder.Write("objects" + size + ".tmj", B(json.Text()));
        cases.push_back({"json: a list of {} of " + size, "objects" + size + ".tmj", status});

        TmxParts tmx = TmxFor(gids, AllEncodings()[0]);
        tmx.extra = repeat(nBytes, "<a/>", "");
        folder.Write("elements" + size + ".tmx", B(tmx.Text()));
        cases.push_back({"tmx: elements of " + size, "elements" + size + ".tmx", status});

        // Four tileset files: tiles without properties, which nothing keeps.
        JsonParts jsonSets = JsonFor(gids, AllEncodings()[0]);
        TmxParts tmxSets = TmxFor(gids, AllEncodings()[0]);
        const std::string tsj = R"({"tilewidth":16,"tileheight":16,"tilecount":7,"columns":7,)"
                                R"("tiles":[)" +
                                repeat(nBytes, R"({"id":0})", ",") + "]}";
        const std::string tsx = R"(<tileset tilewidth="16" tileheight="16" tilecount="7" )"
                                R"(columns="7">)" +
                                repeat(nBytes, R"(<tile id="0"/>)", "") + "</tileset>";
        for (int i = 0; i < 4; ++i) {
            const std::string name = "set" + size + "-" + std::to_string(i);
            folder.Write(name + ".tsj", B(tsj));
            folder.Write(name + ".tsx", B(tsx));
            const std::string firstGid = std::to_string(100 + 100 * i);
            jsonSets.tileset += R"(,{"firstgid":)" + firstGid + R"(,"source":")" + name + ".tsj\"}";
            tmxSets.tileset +=
                "<tileset firstgid=\"" + firstGid + "\" source=\"" + name + ".tsx\"/>";
        }
        folder.Write("sets" + size + ".tmj", B(jsonSets.Text()));
        folder.Write("sets" + size + ".tmx", B(tmxSets.Text()));
        cases.push_back({"json: four tilesets of " + size, "sets" + size + ".tmj", status});
        cases.push_back({"tmx: four tilesets of " + size, "sets" + size + ".tmx", status});
    }
    const MeasuredRun floor = RunMeasured({"--version"});
    ASSERT_EQ(floor.status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasuredRun run =
            RunMeasured({"import", folder.Path(c.map), "-o", folder.Path("out.txt")});
        EXPECT_EQ(run.status, c.status);
        EXPECT_LE(run.nPeakBytes, floor.nPeakBytes + 2 * TILED_MAX_HELD_BYTES)
            << "floor " << floor.nPeakBytes;
        std::printf("%s: %llu KiB over the floor\n", c.name.c_str(),
                    static_cast<unsigned long long>(run.nPeakBytes - floor.nPeakBytes) >> 10);
    }
}

// A level that was read but cannot be saved is a failure, whatever the reason.
// The count that bounds a TMX file's tree, by the wide loop where the processor has it and by the
// portable one, against std::count: at lengths about each loop's block and round, with runs of
// the two bytes long enough to fill a byte-wide counter, and on a buffer's every offset.
TEST(ImportLimits, BothCountsOfTheTreesMarksAgree) {
    std::mt19937 random(33);
    std::vector<size_t> sizes;
    for (const size_t edge : {size_t{64}, size_t{128}, size_t{64 * 127}, size_t{128 * 255}}) {
        for (size_t n = edge - 2; n <= edge + 2; ++n) {
            sizes.push_back(n);
        }
    }
    sizes.insert(sizes.end(), {0, 1, 31, 33, 100000});
    for (const int density : {0, 3, 50, 100}) {
        for (const size_t n : sizes) {
            Bytes bytes(n + 1);
            for (uint8_t& byte : bytes) {
                const int roll = static_cast<int>(random() % 100);
                byte = roll < density / 2 ? '<' : roll < density ? '=' : 'a';
            }
            const uint8_t* data = bytes.data() + 1;  // not aligned
            const auto open = static_cast<size_t>(std::count(data, data + n, '<'));
            const auto equals = static_cast<size_t>(std::count(data, data + n, '='));
            for (const bool bWide : {false, true}) {
                if (bWide && !tiled_read::XmlMarksWideAvailable()) {
                    continue;
                }
                const tiled_read::XmlMarks marks = tiled_read::CountXmlMarks(data, n, bWide);
                EXPECT_EQ(marks.nOpen, open) << n << " bytes, wide " << bWide;
                EXPECT_EQ(marks.nEquals, equals) << n << " bytes, wide " << bWide;
            }
        }
    }
}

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
