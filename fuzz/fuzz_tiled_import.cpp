// Reads any bytes as a Tiled map, JSON when they start with '{', TMX otherwise; an external
// tileset named in it reads as one of two fixed tilesets. A map that is read must hold only kinds,
// and written out again in either format, its tileset embedded or in a file of its own, it must
// read back as the same field.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tiled_map.h"

namespace {

const std::string TSX =
    R"(<tileset name="k" tilewidth="16" tileheight="16" tilecount="7" columns="7">)"
    R"(<image source="sprite.bmp" width="112" height="16"/>)"
    R"(<tile id="3"><properties><property name="kind" value="C"/></properties></tile>)"
    R"(</tileset>)";
const std::string TSJ =
    R"({"tilewidth":16,"tileheight":16,"tilecount":14,"columns":7,"image":"a.png"})";

// The two tilesets are two files: each is read once however often a map names it.
bool LoadTileset(const std::string& source, const std::function<bool(const TiledFileId&)>& known,
                 size_t nMaxBytes, TilesetFile& file, std::string& error) {
    file.name = source;
    const TiledFormat format = TiledFormatOfPath(source);
    if (format == TiledFormat::None) {
        error = "no such tileset";
        return false;
    }
    file.id = {1, format == TiledFormat::Json ? 2u : 1u};
    file.bKnown = known(file.id);
    const std::string& text = format == TiledFormat::Json ? TSJ : TSX;
    if (!file.bKnown && text.size() <= nMaxBytes) {
        file.bytes.assign(text.begin(), text.end());
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    size_t first = 0;
    while (first < size && (data[first] == ' ' || data[first] == '\n' || data[first] == '\r' ||
                            data[first] == '\t')) {
        ++first;
    }
    const TiledFormat format =
        first < size && data[first] == '{' ? TiledFormat::Json : TiledFormat::Tmx;
    Field field{};
    TiledError error;
    if (!ReadTiledMap(bytes, "fuzz", format, LoadTileset, field, error)) {
        if (error.message.empty()) {
            __builtin_trap();  // a refusal always says why
        }
        return 0;
    }
    for (const auto& row : field) {
        for (const uint8_t kind : row) {
            if (kind >= KIND_COUNT) {
                __builtin_trap();
            }
        }
    }
    // Embedded, and in a tileset file of its own in either format.
    for (const TiledFormat out : {TiledFormat::Tmx, TiledFormat::Json}) {
        for (const char* source : {"", "k.tsx", "k.tsj"}) {
            const TiledSheet sheet{"sprite.bmp", 112, 16, source};
            std::vector<uint8_t> written;
            std::vector<uint8_t> tileset;
            std::string reason;
            if (!WriteTiledMap(field, sheet, out, written, reason) ||
                (*source != 0 &&
                 !WriteTiledTileset(sheet, TiledFormatOfPath(source), tileset, reason))) {
                __builtin_trap();
            }
            const TilesetLoader fromWritten =
                [&tileset](const std::string& name, const std::function<bool(const TiledFileId&)>&,
                           size_t, TilesetFile& file, std::string&) {
                    file.name = name;
                    file.bytes = tileset;
                    return true;
                };
            Field again{};
            if (!ReadTiledMap(written, "again", out, fromWritten, again, error) || again != field) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
