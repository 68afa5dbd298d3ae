#pragma once
// What the Tiled tests share: Tiled maps of every layer encoding built in code, and the
// compressors Tiled uses.

#include <zlib.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tiled_layer_data.h"

// The gids of a field as export writes them: empty is 0, kind k is k + 1.
inline std::vector<uint32_t> GidsOf(const Field& field) {
    std::vector<uint32_t> gids;
    for (const auto& row : field) {
        for (uint8_t kind : row) {
            gids.push_back(kind == 0 ? 0 : kind + 1u);
        }
    }
    return gids;
}

inline std::string Csv(const std::vector<uint32_t>& gids) {
    std::string text = "\n";
    for (size_t i = 0; i < gids.size(); ++i) {
        text += std::to_string(gids[i]) + (i + 1 < gids.size() ? "," : "") +
                ((i + 1) % FIELD_COLS == 0 ? "\n" : "");
    }
    return text;
}

inline Bytes LittleEndian(const std::vector<uint32_t>& gids) {
    Bytes bytes;
    for (uint32_t gid : gids) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(gid >> (8 * i)));
        }
    }
    return bytes;
}

inline std::string Base64(const Bytes& bytes) {
    static const char* ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t{bytes[i]} << 16 |
                           (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
        text += ALPHABET[n >> 18 & 63];
        text += ALPHABET[n >> 12 & 63];
        text += i + 1 < bytes.size() ? ALPHABET[n >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
    }
    return text;
}

// zlib (windowBits 15) or gzip (15 + 16) as Tiled writes them.
inline Bytes Deflate(const Bytes& raw, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, static_cast<uLong>(raw.size())) + 64);
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline Bytes Zstd(const Bytes& raw) {
    Bytes out(ZSTD_compressBound(raw.size()));
    const size_t n = ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 19);
    EXPECT_FALSE(ZSTD_isError(n));
    out.resize(n);
    return out;
}

// The data of one layer in one of Tiled's encodings: TMX attributes and text, JSON members.
struct LayerEncoding {
    const char* name;
    const char* encoding;     // "" for TMX's <tile> elements / JSON's plain list
    const char* compression;  // "" for none
};
inline const std::vector<LayerEncoding>& AllEncodings() {
    static const std::vector<LayerEncoding> ALL = {
        {"csv", "csv", ""},         {"base64", "base64", ""},   {"zlib", "base64", "zlib"},
        {"gzip", "base64", "gzip"}, {"zstd", "base64", "zstd"},
    };
    return ALL;
}

inline std::string EncodedText(const std::vector<uint32_t>& gids, const LayerEncoding& encoding) {
    const std::string compression = encoding.compression;
    if (std::string(encoding.encoding) == "csv") {
        return Csv(gids);
    }
    const Bytes raw = LittleEndian(gids);
    if (compression == "zlib") {
        return Base64(Deflate(raw, 15));
    }
    if (compression == "gzip") {
        return Base64(Deflate(raw, 15 + 16));
    }
    if (compression == "zstd") {
        return Base64(Zstd(raw));
    }
    return Base64(raw);
}

constexpr const char* TSX_TILES =
    R"(<tile id="0"><properties><property name="kind" value="-"/></properties></tile>)"
    R"(<tile id="1"><properties><property name="kind" value="."/></properties></tile>)"
    R"(<tile id="2"><properties><property name="kind" value="P"/></properties></tile>)"
    R"(<tile id="3"><properties><property name="kind" value="C"/></properties></tile>)"
    R"(<tile id="4"><properties><property name="kind" value="#"/></properties></tile>)"
    R"(<tile id="5"><properties><property name="kind" value="!"/></properties></tile>)"
    R"(<tile id="6"><properties><property name="kind" value="$"/></properties></tile>)";

// A TMX map for the gids; each part can be swapped for a broken one.
struct TmxParts {
    std::string map = R"(version="1.8" orientation="orthogonal" renderorder="right-down" )"
                      R"(width="26" height="13" tilewidth="16" tileheight="16" infinite="0")";
    std::string tileset = std::string(R"(<tileset firstgid="1" name="k" tilewidth="16" )") +
                          R"(tileheight="16" tilecount="7" columns="7">)" +
                          R"(<image source="sprite.bmp" width="112" height="16"/>)" + TSX_TILES +
                          "</tileset>";
    std::string layerAttributes = R"(id="1" name="field" width="26" height="13")";
    std::string dataAttributes = R"(encoding="csv")";
    std::string data;
    std::string extra;  // more layers after the first

    std::string Text() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map " + map + ">\n" + tileset +
               "\n<layer " + layerAttributes + ">\n<data " + dataAttributes + ">" + data +
               "</data>\n</layer>\n" + extra + "</map>\n";
    }
};

inline TmxParts TmxFor(const std::vector<uint32_t>& gids, const LayerEncoding& encoding) {
    TmxParts parts;
    const std::string compression = encoding.compression;
    parts.dataAttributes = std::string("encoding=\"") + encoding.encoding + "\"" +
                           (compression.empty() ? "" : " compression=\"" + compression + "\"");
    parts.data = EncodedText(gids, encoding);
    return parts;
}

constexpr const char* JSON_TILES =
    R"([{"id":0,"properties":[{"name":"kind","type":"string","value":"-"}]},)"
    R"({"id":1,"properties":[{"name":"kind","type":"string","value":"."}]},)"
    R"({"id":2,"properties":[{"name":"kind","type":"string","value":"P"}]},)"
    R"({"id":3,"properties":[{"name":"kind","type":"string","value":"C"}]},)"
    R"({"id":4,"properties":[{"name":"kind","type":"string","value":"#"}]},)"
    R"({"id":5,"properties":[{"name":"kind","type":"string","value":"!"}]},)"
    R"({"id":6,"properties":[{"name":"kind","type":"string","value":"$"}]}])";

// A Tiled JSON map for the gids, in parts like TmxParts.
struct JsonParts {
    std::string map = R"("type":"map","version":"1.8","orientation":"orthogonal",)"
                      R"("renderorder":"right-down","width":26,"height":13,"tilewidth":16,)"
                      R"("tileheight":16,"infinite":false)";
    std::string tileset = std::string(R"({"firstgid":1,"name":"k","tilewidth":16,)") +
                          R"("tileheight":16,"tilecount":7,"columns":7,"image":"sprite.bmp",)" +
                          R"("imagewidth":112,"imageheight":16,"tiles":)" + JSON_TILES + "}";
    std::string layer = R"("type":"tilelayer","id":1,"name":"field","width":26,"height":13)";
    std::string data;   // the members "data" and, where needed, "encoding" and "compression"
    std::string extra;  // more layers after the first, each with a leading comma

    std::string Text() const {
        return "{" + map + ",\n\"tilesets\":[" + tileset + "],\n\"layers\":[{" + layer + "," +
               data + "}" + extra + "]}\n";
    }
};

inline JsonParts JsonFor(const std::vector<uint32_t>& gids, const LayerEncoding& encoding) {
    JsonParts parts;
    const std::string compression = encoding.compression;
    if (std::string(encoding.encoding) == "csv") {
        std::string list;
        for (uint32_t gid : gids) {
            list += list.empty() ? "" : ",";
            list += std::to_string(gid);
        }
        parts.data = "\"data\":[" + list + "]";
    } else {
        parts.data = "\"encoding\":\"base64\",\"compression\":\"" + compression + "\",\"data\":\"" +
                     EncodedText(gids, encoding) + "\"";
    }
    return parts;
}
