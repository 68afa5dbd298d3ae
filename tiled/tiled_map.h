#pragma once
// Levels as Tiled maps: the one map both editors share (26 × 13 orthogonal tiles of 16 × 16, one
// tile layer, a tileset whose top row holds the seven kinds), written as TMX or Tiled's JSON and
// read back from whatever Tiled writes for such a map.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "field.h"

enum class TiledFormat { None, Tmx, Json };

// By the file name's extension, ignoring case: .tmx and .tsx are TMX; .tmj, .tsj and .json are
// JSON.
TiledFormat TiledFormatOfPath(const std::string& path);
// Whether the extension, ignoring case in the same way, is a tileset's: .tsx or .tsj.
bool IsTiledTilesetPath(const std::string& path);

constexpr int32_t TILED_TILE_SIZE = 16;
constexpr int32_t TILED_CELL_COUNT = FIELD_COLS * FIELD_ROWS;
// A layer's data decoded: one 32-bit little-endian global tile id per cell.
constexpr size_t TILED_LAYER_BYTES = size_t{TILED_CELL_COUNT} * 4;
// Larger map and tileset files are refused unread: what Tiled writes for a level is a few KiB.
constexpr size_t TILED_MAX_FILE_BYTES = size_t{8} << 20;
// Deepest nesting of JSON values, and of group layers, that a file may have.
constexpr int32_t TILED_MAX_DEPTH = 64;
// All that one import may read (the map and its tileset files) and decode (base64 and
// decompressed layer data) together: several files of the largest size, thousands of times what
// a level takes, yet a bound on the work a map can ask for however many tilesets or layers it
// names.
constexpr size_t TILED_MAX_IMPORT_BYTES = size_t{32} << 20;
// All that the parsed documents of one import (the map's and its tileset files') may hold in
// memory, counted at a fixed cost for each value, node and attribute, since a document's tree
// takes many times the bytes it was parsed from (a JSON "{}" of 3 bytes, 100): with the bound
// above, what an import holds stays within a small multiple of the largest file, whatever its
// shape.
constexpr size_t TILED_MAX_HELD_BYTES = size_t{32} << 20;

// The tileset as the exported map names it.
struct TiledSheet {
    std::string image;  // UTF-8, relative to the folder of the file that holds the tileset
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    // An external tileset file as the map names it, relative to the map's folder; empty when the
    // tileset is embedded in the map.
    std::string source;
};

// The map for the field, in the format. Empty cells are Tiled's empty tile. Returns false with
// the reason in error when a path cannot be written (it is not UTF-8).
bool WriteTiledMap(const Field& field, const TiledSheet& sheet, TiledFormat format,
                   std::vector<uint8_t>& bytes, std::string& error);

// The sheet's tileset as a file of its own (.tsx for TMX, .tsj for JSON), the tileset the map
// names when sheet.source is set.
bool WriteTiledTileset(const TiledSheet& sheet, TiledFormat format, std::vector<uint8_t>& bytes,
                       std::string& error);

// Where a file is wrong: "FILE:LINE" in XML, "FILE:PATH" (layers[0].data[7]) in JSON.
struct TiledError {
    std::string file;
    std::string place;
    std::string message;
};
std::string FormatTiledError(const TiledError& error);

// Which file a tileset came from, as the kernel knows it once opened (device and inode), so that a
// file named twice, by the same name or another, is read and parsed once.
struct TiledFileId {
    uint64_t nDevice = 0;
    uint64_t nInode = 0;
    friend bool operator<(const TiledFileId& a, const TiledFileId& b) {
        return a.nDevice != b.nDevice ? a.nDevice < b.nDevice : a.nInode < b.nInode;
    }
};

// An external tileset as the loader hands it over.
struct TilesetFile {
    std::string name;  // the path it opened, for messages
    TiledFileId id;
    // The file's bytes; left empty when known(id) said the import has that file already.
    std::vector<uint8_t> bytes;
    bool bKnown = false;
};

// Opens the external tileset that a map names, source as written in the map, and fills file.
// When known(file.id) is true the file is not read. At most nMaxBytes are read; a larger file is
// refused with TEXT_TILED_IMPORT_TOO_LARGE when nMaxBytes is below TILED_MAX_FILE_BYTES. On
// failure returns false with the reason in error.
using TilesetLoader = std::function<bool(const std::string& source,
                                         const std::function<bool(const TiledFileId&)>& known,
                                         size_t nMaxBytes, TilesetFile& file, std::string& error)>;

// The level a Tiled map holds. name is the map file's name for messages. Everything that cannot
// become a level is refused with its place; the field is then left as it was. When pSteps is given
// it receives the work the reader did, counted in values, nodes and attributes visited, so tests
// can see that it grows with the input and no faster.
bool ReadTiledMap(const std::vector<uint8_t>& bytes, const std::string& name, TiledFormat format,
                  const TilesetLoader& loader, Field& field, TiledError& error,
                  uint64_t* pSteps = nullptr);
