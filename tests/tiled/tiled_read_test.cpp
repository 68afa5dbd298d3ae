// The Tiled readers called directly: the import's bound to the byte, work in proportion to the
// input, and the layer data's decoding.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tiled_fixtures.h"
#include "tiled_map.h"

namespace {

// The bound to the byte: tilesets that leave just room for the layer's decoding import, one byte
// more does not. The tilesets come from a loader in memory, so no 32 MiB reach the disk.
TEST(TiledImport, TheImportsBoundHoldsToTheByte) {
    TmxParts parts = TmxFor(GidsOf(SampleField()), AllEncodings()[1]);  // base64, uncompressed
    for (int i = 0; i < 4; ++i) {
        parts.tileset += "<tileset firstgid=\"" + std::to_string(100 + i * 100) +
                         "\" source=\"set" + std::to_string(i) + ".tsx\"/>";
    }
    const std::string text = parts.Text();
    const Bytes map = B(text);
    // What decoding the layer's base64 may produce at most, charged before it is decoded.
    const size_t nLayer = parts.data.size() / 4 * 3 + 3;
    for (const size_t nOver : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(nOver);
        uint64_t nInode = 0;
        size_t nCharged = map.size();
        const TilesetLoader loader = [&](const std::string& source, const auto&, size_t nMaxBytes,
                                         TilesetFile& file, std::string&) {
            const std::string head = R"(<tileset name="k" tilewidth="16" tileheight="16" )"
                                     R"(tilecount="7" columns="7"><!--)";
            const std::string tail = "--></tileset>";
            const size_t nLast = TILED_MAX_IMPORT_BYTES - nCharged - nLayer + nOver;
            const size_t nSize = std::min(nMaxBytes, nLast);
            file.name = source;
            file.id = {1, ++nInode};
            file.bytes = B(head + std::string(nSize - head.size() - tail.size(), 'x') + tail);
            nCharged += nSize;
            return true;
        };
        Field field{};
        TiledError error;
        const bool bRead = ReadTiledMap(map, "m.tmx", TiledFormat::Tmx, loader, field, error);
        ASSERT_EQ(nInode, 4u);
        EXPECT_EQ(nCharged + nLayer, TILED_MAX_IMPORT_BYTES + nOver);
        EXPECT_EQ(bRead, nOver == 0) << FormatTiledError(error);
        if (nOver != 0) {
            EXPECT_NE(FormatTiledError(error).find("would read and decode more than 32 MiB"),
                      std::string::npos)
                << FormatTiledError(error);
        }
    }
}

// Maps that once took time growing with the square of their size: lists of many objects and
// objects of many members in JSON, a TMX tile with many attributes and properties, and many
// layers, tiles and tilesets in both. The reader's count of the values, nodes and attributes it
// visits must grow with the input: 8 times the input, at most 9 times the work.
TEST(TiledImport, WorkGrowsInProportionToTheInput) {
    const std::vector<uint32_t> gids = GidsOf(SampleField());
    auto repeat = [](size_t n, const std::function<std::string(size_t)>& item,
                     const char* separator) {
        std::string text;
        for (size_t i = 0; i < n; ++i) {
            text += (i > 0 ? separator : "") + item(i);
        }
        return text;
    };
    auto kindOf = [](size_t i) { return std::string(1, KIND_CHARS[i % KIND_COUNT]); };
    const struct {
        const char* name;
        TiledFormat format;
        std::function<std::string(size_t)> map;
    } cases[] = {
        {"json: a list of empty objects", TiledFormat::Json,
         [&](size_t n) {
             JsonParts p = JsonFor(gids, AllEncodings()[0]);
             p.map += ",\"properties\":[" +
                      repeat(
                          n, [](size_t) { return "{}"; }, ",") +
                      "]";
             return p.Text();
         }},
        {"json: an object of many members", TiledFormat::Json,
         [&](size_t n) {
             JsonParts p = JsonFor(gids, AllEncodings()[0]);
             p.map += ",\"properties\":{" +
                      repeat(
                          n, [](size_t i) { return "\"k" + std::to_string(i) + "\":{}"; }, ",") +
                      "}";
             return p.Text();
         }},
        {"json: many layers", TiledFormat::Json,
         [&](size_t n) {
             JsonParts p = JsonFor(gids, AllEncodings()[0]);
             p.extra = std::string(",").append(repeat(
                 n, [](size_t) { return R"({"type":"objectgroup","objects":[]})"; }, ","));
             return p.Text();
         }},
        {"json: many tiles", TiledFormat::Json,
         [&](size_t n) {
             JsonParts p = JsonFor(gids, AllEncodings()[0]);
             p.tileset = R"({"firstgid":1,"tilewidth":16,"tileheight":16,"tilecount":7,"tiles":[)" +
                         repeat(
                             n,
                             [&](size_t i) {
                                 return "{\"id\":" + std::to_string(i % KIND_COUNT) +
                                        ",\"properties\":[{\"name\":\"kind\",\"value\":\"" +
                                        kindOf(i) + "\"}]}";
                             },
                             ",") +
                         "]}";
             return p.Text();
         }},
        {"json: many tilesets", TiledFormat::Json,
         [&](size_t n) {
             JsonParts p = JsonFor(gids, AllEncodings()[0]);
             p.tileset += ",";
             p.tileset += repeat(
                 n,
                 [](size_t i) {
                     return std::string("{\"firstgid\":")
                         .append(std::to_string(100 + i * 10))
                         .append(R"(,"tilewidth":16,"tileheight":16})");
                 },
                 ",");
             return p.Text();
         }},
        {"tmx: a tile of many attributes and properties", TiledFormat::Tmx,
         [&](size_t n) {
             TmxParts p = TmxFor(gids, AllEncodings()[0]);
             p.tileset = std::string(R"(<tileset firstgid="1" tilewidth="16" tileheight="16" )") +
                         R"(tilecount="7" columns="7">)" + TSX_TILES + "<tile " +
                         repeat(
                             n,
                             [](size_t i) {
                                 return std::string("a").append(std::to_string(i)).append("=\"1\"");
                             },
                             " ") +
                         " id=\"0\"><properties>" +
                         repeat(
                             n, [](size_t) { return R"(<property name="kind" value="-"/>)"; }, "") +
                         "</properties></tile></tileset>";
             return p.Text();
         }},
        {"tmx: many layers", TiledFormat::Tmx,
         [&](size_t n) {
             TmxParts p = TmxFor(gids, AllEncodings()[0]);
             p.extra = repeat(
                 n, [](size_t) { return R"(<objectgroup name="o"/>)"; }, "");
             return p.Text();
         }},
        {"tmx: many tilesets", TiledFormat::Tmx,
         [&](size_t n) {
             TmxParts p = TmxFor(gids, AllEncodings()[0]);
             p.tileset += repeat(
                 n,
                 [](size_t i) {
                     return "<tileset firstgid=\"" + std::to_string(100 + i * 10) +
                            R"(" tilewidth="16" tileheight="16"/>)";
                 },
                 "");
             return p.Text();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t steps[2] = {};
        for (const size_t n : {size_t{2000}, size_t{16000}}) {
            const std::string text = c.map(n);
            Field field{};
            TiledError error;
            uint64_t& nSteps = steps[n == 2000 ? 0 : 1];
            ASSERT_TRUE(ReadTiledMap(B(text), "m", c.format, nullptr, field, error, &nSteps))
                << FormatTiledError(error);
            EXPECT_EQ(field, SampleField());
            EXPECT_GE(nSteps, n);  // the count sees every item
        }
        EXPECT_LE(steps[1], steps[0] * 9) << steps[0] << " then " << steps[1];
    }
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
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    const Bytes layer = LittleEndian(GidsOf(SampleField()));
    Bytes packed(ZSTD_compressBound(layer.size()));
    ZSTD_inBuffer in{layer.data(), layer.size(), 0};
    ZSTD_outBuffer out{packed.data(), packed.size(), 0};
    EXPECT_EQ(ZSTD_compressStream2(context, &out, &in, ZSTD_e_end), 0u);
    ZSTD_freeCCtx(context);
    packed.resize(out.pos);
    ASSERT_EQ(ZSTD_getFrameContentSize(packed.data(), packed.size()), ZSTD_CONTENTSIZE_UNKNOWN);
    ASSERT_TRUE(DecodeLayerBase64(Base64(packed), LayerCompression::Zstd, gids, error)) << error;
    EXPECT_EQ(std::vector<uint32_t>(gids.begin(), gids.end()), GidsOf(SampleField()));
}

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
        if (c.bOk) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        }
    }
}

}  // namespace
