// Reading a Tiled map into a level. XML through pugixml, JSON through nlohmann-json; both are
// caught at this file's edge, so nothing they might throw leaves it.

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "text_format.h"
#include "texts.h"
#include "tiled_layer_data.h"
#include "tiled_map.h"
#include "tiled_texts.h"

namespace {

using Json = nlohmann::json;

// Tiled keeps the flips and the hexagonal rotation in a gid's top four bits.
constexpr uint32_t GID_TRANSFORM_BITS = 0xF0000000u;

// A kind is a character's position in KIND_CHARS, so the order of that table fixes the numbers.
// The value has to be exactly one byte: an empty string, a longer word or a multi-byte UTF-8
// character fails before the lookup. On failure kind keeps what it held.
bool KindOfChar(std::string_view value, uint8_t& kind) {
    if (value.size() != 1) {
        return false;
    }
    const auto* it = std::find(KIND_CHARS.begin(), KIND_CHARS.end(), value[0]);
    if (it == KIND_CHARS.end()) {
        return false;
    }
    kind = static_cast<uint8_t>(it - KIND_CHARS.begin());
    return true;
}

// A path's last five bytes, the longest extension's length, with A to Z lowered; other bytes
// stay as they are (a name's bytes from 0x80 up are UTF-8, not letters to fold).
std::string LowerEnding(const std::string& path) {
    // The size test keeps the subtraction from wrapping: for a three-byte path, 3 - 5 in size_t
    // would be a huge start and substr would throw. "maps/A.TMX" gives "A.TMX", lowered to
    // "a.tmx", which ends_with(".tmx") then matches.
    std::string end = path.substr(path.size() > 5 ? path.size() - 5 : 0);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return end;
}

// A tileset as far as kinds go: which of its tiles stand for which kind.
struct TilesetKinds {
    // The gid of this tileset's tile 0; Finish subtracts it from a cell's gid to get the tile id.
    uint32_t nFirstGid = 0;
    // Exclusive bound for tile ids: Finish gives no kind to an id at or past it, even when a
    // property names that id. CompleteTileset therefore raises a worked-out count to cover the ids
    // in kinds.
    uint32_t nTileCount = 0;
    // Limits the mapping by position to the top row; a tileset that goes by property is looked up
    // without it.
    uint32_t nColumns = 0;
    // A tileset that names kinds by property maps only the tiles that carry one; a tileset
    // without any maps its top row by position, kind k at column k.
    bool bByProperty = false;
    // Tile id to kind, filled by AddKind. The map is ordered, which CompleteTileset relies on: its
    // last key is the highest id.
    std::map<uint32_t, uint8_t> kinds;
};

// Sizes a tileset may leave out, worked out from its image.
void CompleteTileset(TilesetKinds& tileset, bool bCountGiven, bool bColumnsGiven,
                     int64_t nImageWidth, int64_t nImageHeight, int64_t nMargin, int64_t nSpacing) {
    // The distance from one tile's left edge to the next. A negative spacing counts as 0, so the
    // step is at least one tile and the division below has no zero divisor.
    const int64_t step = TILED_TILE_SIZE + std::max<int64_t>(nSpacing, 0);
    auto across = [&](int64_t size) {
        // n tiles take n tile sizes and n - 1 spacings between the margins, so adding one spacing
        // makes the length a multiple of step. With tile size T and spacing 2, a width of 3T + 4
        // becomes 3T + 6, which is 3 steps. A cut-off last tile is dropped by the integer
        // division, and an image no larger than its margins holds none.
        const int64_t usable =
            size - 2 * std::max<int64_t>(nMargin, 0) + std::max<int64_t>(nSpacing, 0);
        return usable > 0 ? std::min<int64_t>(usable / step, UINT32_MAX) : 0;
    };
    // A count of columns that was given is kept as it is, even 0, in which case no tile maps by
    // position.
    if (!bColumnsGiven) {
        tileset.nColumns = static_cast<uint32_t>(across(nImageWidth));
    }
    if (!bCountGiven) {
        // Rows times columns, with the columns given or just worked out, hence the order of the
        // two blocks. Both factors fit in 32 bits, so the 64-bit product cannot overflow; it is
        // cut to 32 bits below.
        uint64_t n = uint64_t{tileset.nColumns} * static_cast<uint64_t>(across(nImageHeight));
        // Without an image size the product is 0, yet tiles may still carry kinds. If the highest
        // id with a kind is 6, the count becomes at least 7, so Finish accepts that id.
        if (!tileset.kinds.empty()) {
            n = std::max<uint64_t>(n, uint64_t{tileset.kinds.rbegin()->first} + 1);
        }
        tileset.nTileCount = static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
    }
}

// The one tile layer with tiles, and where it was.
struct FoundLayer {
    // One gid a cell, row by row: cell i is at column i % FIELD_COLS and row i / FIELD_COLS.
    LayerGids gids{};
    std::string file;
    std::string place;
};

// Reads one map in two steps: ReadTmx or ReadJson gathers the tilesets and the one layer with
// tiles, then Finish turns that layer's gids into kinds. The two formats differ in parsing but
// share the checks, AddKind and AddLayer, and a map of one format may use an external tileset of
// the other. The first failure ends the read, and its error is the one reported. A reader serves
// one map, since nothing clears what it gathered.
class CMapReader {
  public:
    // Both arguments are kept as references, so they have to outlive the reader.
    CMapReader(const TilesetLoader& loader, TiledError& error) : m_loader(loader), m_error(error) {}

    // Returns false in every case, so a check can end in "return Fail(...)" or "bPresent ||
    // Fail(...)". The place is a line number for XML, a member path such as "layers[0].data" for
    // JSON, or empty where neither is known.
    bool Fail(const std::string& file, const std::string& place, const std::string& message) {
        m_error = {file, place, message};
        return false;
    }

    bool ReadTmx(const std::vector<uint8_t>& bytes, const std::string& name);
    bool ReadJson(const std::vector<uint8_t>& bytes, const std::string& name);
    // Call it after ReadTmx or ReadJson has returned true; it sorts the tilesets gathered there
    // and writes field only when every cell has a kind.
    bool Finish(Field& field);

  private:
    // An XML file's bytes, with how many line ends come before each block of them: a place's
    // line is then counted from the start of its block, not of the file, and the counts take a
    // 32nd of the file's size whatever it holds.
    struct XmlFile {
        // Bounds the cost of a lookup: LineNumber counts line ends in fewer than 256 bytes,
        // however long the file is.
        static constexpr ptrdiff_t BLOCK_BYTES = 256;
        XmlFile(const std::vector<uint8_t>& fileBytes, std::string fileName)
            : bytes(fileBytes), name(std::move(fileName)) {
            ptrdiff_t nLines = 0;
            // The <= makes an entry for the end of the file too. 512 bytes give entries for 0, 256
            // and 512, so an offset of 512 finds index 2; with < that lookup would run past the
            // vector. An empty file gets one entry.
            for (ptrdiff_t at = 0; at <= std::ssize(bytes); at += BLOCK_BYTES) {
                blockLines.push_back(nLines);
                const auto block = bytes.begin() + at;
                nLines +=
                    std::count(block, block + std::min(BLOCK_BYTES, std::ssize(bytes) - at), '\n');
            }
        }
        // A reference, not a copy: the vector given to the constructor has to live as long as this
        // object.
        const std::vector<uint8_t>& bytes;
        std::string name;
        std::vector<ptrdiff_t> blockLines;  // [k]: the line ends before byte k * BLOCK_BYTES
        // The line (from 1) that holds the byte at offset; 0 for pugixml's -1, no offset.
        int64_t LineNumber(ptrdiff_t offset) const {
            if (offset < 0) {
                return 0;
            }
            // Cutting the offset to the file's size keeps both the index and the count within
            // bounds. For offset 600 the block is 2: blockLines[2] covers the first 512 bytes, the
            // count covers bytes 512 to 599, and 1 is added. A line end at the offset itself is
            // left out, so it belongs to the line it closes.
            const ptrdiff_t end = std::min(offset, std::ssize(bytes));
            const ptrdiff_t block = end / BLOCK_BYTES;
            return blockLines[static_cast<size_t>(block)] +
                   std::count(bytes.begin() + block * BLOCK_BYTES, bytes.begin() + end, '\n') + 1;
        }
        // Gives an empty string where there is no line, which FormatTiledError takes as no place
        // at all.
        std::string Line(ptrdiff_t offset) const {
            const int64_t nLine = LineNumber(offset);
            return nLine > 0 ? std::to_string(nLine) : std::string();
        }
        std::string Line(const pugi::xml_node& node) const { return Line(node.offset_debug()); }
    };

    bool ParseXml(const XmlFile& file, pugi::xml_document& document);
    bool XmlInt(const XmlFile& file, const pugi::xml_node& node, const char* name, int64_t& value,
                bool& bPresent);
    bool XmlRequired(const XmlFile& file, const pugi::xml_node& node, const char* name,
                     int64_t& value);
    bool ReadTmxMap(const XmlFile& file, const pugi::xml_node& map);
    bool ReadTmxTileset(const XmlFile& file, const pugi::xml_node& node, uint32_t nFirstGid);
    bool ReadTmxLayers(const XmlFile& file, const pugi::xml_node& parent, int32_t nDepth);
    bool ReadTmxTileLayer(const XmlFile& file, const pugi::xml_node& layer);

    bool ParseJson(const std::vector<uint8_t>& bytes, const std::string& name, Json& document);
    bool JsonInt(const std::string& file, const Json& object, const std::string& path,
                 const char* key, int64_t& value, bool& bPresent);
    bool JsonRequired(const std::string& file, const Json& object, const std::string& path,
                      const char* key, int64_t& value);
    bool ReadJsonMap(const std::string& file, const Json& map);
    bool ReadJsonTileset(const std::string& file, const Json& tileset, const std::string& path,
                         uint32_t nFirstGid);
    bool ReadJsonLayers(const std::string& file, const Json& layers, const std::string& path,
                        int32_t nDepth);
    bool ReadJsonTileLayer(const std::string& file, const Json& layer, const std::string& path);

    bool ReadExternalTileset(const std::string& file, const std::string& place,
                             const std::string& source, uint32_t nFirstGid);
    bool CheckMapHeader(const std::string& file, const std::string& place,
                        const std::string& orientation, bool bInfinite, int64_t nWidth,
                        int64_t nHeight, int64_t nTileWidth, int64_t nTileHeight);
    bool CheckFirstGid(const std::string& file, const std::string& place, int64_t nFirstGid);
    bool CheckTileSize(const std::string& file, const std::string& place, int64_t nWidth,
                       int64_t nHeight);
    bool CheckLayerSize(const std::string& file, const std::string& place, int64_t nWidth,
                        int64_t nHeight);
    bool CompressionOf(const std::string& file, const std::string& place,
                       const std::string& compression, LayerCompression& method);
    bool AddKind(const std::string& file, const std::string& place, TilesetKinds& tileset,
                 int64_t nId, const std::string& value);
    bool AddLayer(const LayerGids& gids, const std::string& file, const std::string& place);

    // May hold no function; ReadExternalTileset tests it before the call, and a map whose tilesets
    // are all embedded needs none.
    const TilesetLoader& m_loader;
    TiledError& m_error;
    // In the order the map lists them until Finish sorts them by first gid.
    std::vector<TilesetKinds> m_tilesets;
    // Empty until AddLayer meets a layer that has tiles, and set at most once.
    std::optional<FoundLayer> m_layer;
};

// ---- what both formats share

bool CMapReader::CheckMapHeader(const std::string& file, const std::string& place,
                                const std::string& orientation, bool bInfinite, int64_t nWidth,
                                int64_t nHeight, int64_t nTileWidth, int64_t nTileHeight) {
    // A missing orientation arrives as an empty string and is refused here as well.
    if (orientation != "orthogonal") {
        return Fail(file, place, Printf(TEXT_TILED_NOT_ORTHOGONAL, orientation.c_str()));
    }
    // Tested before the size, so an infinite map is reported as such and not for whatever width
    // and height it states.
    if (bInfinite) {
        return Fail(file, place, TEXT_TILED_INFINITE);
    }
    if (nWidth != FIELD_COLS || nHeight != FIELD_ROWS) {
        return Fail(file, place,
                    Printf(TEXT_TILED_MAP_SIZE, static_cast<long long>(nWidth),
                           static_cast<long long>(nHeight)));
    }
    if (nTileWidth != TILED_TILE_SIZE || nTileHeight != TILED_TILE_SIZE) {
        return Fail(file, place,
                    Printf(TEXT_TILED_MAP_TILE_SIZE, static_cast<long long>(nTileWidth),
                           static_cast<long long>(nTileHeight)));
    }
    return true;
}

bool CMapReader::CheckFirstGid(const std::string& file, const std::string& place,
                               int64_t nFirstGid) {
    // Gid 0 means an empty cell, so a tileset cannot start there. The upper limit lets the callers
    // cast to uint32_t without loss.
    if (nFirstGid < 1 || nFirstGid > INT32_MAX) {
        return Fail(file, place,
                    Printf(TEXT_TILED_BAD_FIRST_GID, static_cast<long long>(nFirstGid)));
    }
    return true;
}

bool CMapReader::CheckTileSize(const std::string& file, const std::string& place, int64_t nWidth,
                               int64_t nHeight) {
    // CompleteTileset divides the image by TILED_TILE_SIZE, not by the tileset's own tile size, so
    // both readers call this before it.
    if (nWidth != TILED_TILE_SIZE || nHeight != TILED_TILE_SIZE) {
        return Fail(file, place,
                    Printf(TEXT_TILED_TILESET_TILE_SIZE, static_cast<long long>(nWidth),
                           static_cast<long long>(nHeight)));
    }
    return true;
}

bool CMapReader::CheckLayerSize(const std::string& file, const std::string& place, int64_t nWidth,
                                int64_t nHeight) {
    // Cells are kept as one flat run and split into rows by FIELD_COLS; a layer of another width
    // would put its tiles in the wrong cells.
    if (nWidth != FIELD_COLS || nHeight != FIELD_ROWS) {
        return Fail(file, place,
                    Printf(TEXT_TILED_LAYER_SIZE, static_cast<long long>(nWidth),
                           static_cast<long long>(nHeight)));
    }
    return true;
}

// The method a layer's "compression" names; none for an empty name.
bool CMapReader::CompressionOf(const std::string& file, const std::string& place,
                               const std::string& compression, LayerCompression& method) {
    // Names are compared exactly, so "Zlib" is refused. An absent compression reads as an empty
    // string in both formats and means plain bytes under the base64.
    if (compression.empty()) {
        method = LayerCompression::None;
    } else if (compression == "zlib") {
        method = LayerCompression::Zlib;
    } else if (compression == "gzip") {
        method = LayerCompression::Gzip;
    } else if (compression == "zstd") {
        method = LayerCompression::Zstd;
    } else {
        return Fail(file, place, Printf(TEXT_TILED_UNKNOWN_COMPRESSION, compression.c_str()));
    }
    return true;
}

bool CMapReader::AddKind(const std::string& file, const std::string& place, TilesetKinds& tileset,
                         int64_t nId, const std::string& value) {
    // The value is checked before the id, so when both are bad the error names the value.
    uint8_t kind = 0;
    if (!KindOfChar(value, kind)) {
        return Fail(file, place, Printf(TEXT_TILED_BAD_KIND, value.c_str()));
    }
    // Keeps the cast below lossless. As the first gid has the same upper limit, first gid plus id
    // also fits in 32 bits.
    if (nId < 0 || nId > INT32_MAX) {
        return Fail(file, place, Printf(TEXT_TILED_BAD_TILE_ID, static_cast<long long>(nId)));
    }
    // One tile with a kind switches the whole tileset: its other tiles then stand for nothing, and
    // a cell that uses one fails in Finish.
    tileset.bByProperty = true;
    // A second kind for the same tile replaces the first.
    tileset.kinds[static_cast<uint32_t>(nId)] = kind;
    return true;
}

bool CMapReader::AddLayer(const LayerGids& gids, const std::string& file,
                          const std::string& place) {
    // Checked for every cell and before the test for an empty layer, so a flip bit on gid 0 is
    // refused too. 0x80000003 is tile 3 with the top bit set; left in, that bit would make Finish
    // look for a gid far out of range. In rows of 26, cell 30 is reported as column 5, row 2.
    for (size_t i = 0; i < gids.size(); ++i) {
        if ((gids[i] & GID_TRANSFORM_BITS) != 0) {
            return Fail(file, place,
                        Printf(TEXT_TILED_TRANSFORMED, static_cast<int>(i % FIELD_COLS) + 1,
                               static_cast<int>(i / FIELD_COLS) + 1));
        }
    }
    if (std::all_of(gids.begin(), gids.end(), [](uint32_t gid) { return gid == 0; })) {
        return true;  // an empty layer adds nothing and takes nothing away
    }
    // The error's place is the second layer, and its message names where the first one was.
    // Merging the two would need a rule for cells that both fill, so there is at most one.
    if (m_layer) {
        return Fail(
            file, place,
            Printf(TEXT_TILED_SECOND_LAYER, (m_layer->file + ":" + m_layer->place).c_str()));
    }
    m_layer = FoundLayer{gids, file, place};
    return true;
}

bool CMapReader::ReadExternalTileset(const std::string& file, const std::string& place,
                                     const std::string& source, uint32_t nFirstGid) {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string reason;
    // The loader fills in the name, which from here on stands in the errors found inside the
    // tileset; a failed load is reported at the map's own reference instead. With no loader the
    // reason stays empty.
    if (!m_loader || !m_loader(source, name, bytes, reason)) {
        return Fail(file, place, Printf(TEXT_TILED_NO_TILESET, source.c_str(), reason.c_str()));
    }
    // The ending of source picks the parser, whatever the map's own format is. All endings but the
    // JSON ones go to the XML parser.
    if (TiledFormatOfPath(source) == TiledFormat::Json) {
        Json document;
        // An external file has its own root, so its member paths start from an empty path. The
        // first gid comes from the map. A "source" inside the tileset is not followed, so tilesets
        // cannot chain or loop.
        return ParseJson(bytes, name, document) &&
               ReadJsonTileset(name, document, std::string(), nFirstGid);
    }
    // Refers to the local bytes, which last until the return; ReadTmxTileset copies what it keeps
    // into m_tilesets.
    const XmlFile tsx{bytes, name};
    pugi::xml_document document;
    if (!ParseXml(tsx, document)) {
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "tileset") {
        return Fail(name, tsx.Line(root), TEXT_TILED_NOT_A_TILESET);
    }
    return ReadTmxTileset(tsx, root, nFirstGid);
}

bool CMapReader::Finish(Field& field) {
    // Cells that are not written below stay at kind 0, so a map without any tiles becomes a field
    // of kind 0 throughout.
    Field result{};
    // The search below needs ascending first gids, and the map may list its tilesets in any order.
    std::sort(
        m_tilesets.begin(), m_tilesets.end(),
        [](const TilesetKinds& a, const TilesetKinds& b) { return a.nFirstGid < b.nFirstGid; });
    if (m_layer) {
        for (size_t i = 0; i < m_layer->gids.size(); ++i) {
            const uint32_t gid = m_layer->gids[i];
            if (gid == 0) {
                continue;  // Tiled's empty tile
            }
            // The tileset with the largest first gid not above this one holds the tile.
            const auto it = std::upper_bound(m_tilesets.begin(), m_tilesets.end(), gid,
                                             [](uint32_t value, const TilesetKinds& tileset) {
                                                 return value < tileset.nFirstGid;
                                             });
            bool bFound = false;
            uint8_t kind = 0;
            // With first gids 1 and 50, gid 49 falls to the first tileset as id 48 and gid 50 to
            // the second as id 0. If the search stops at the beginning, the gid lies below every
            // tileset and has no kind.
            if (it != m_tilesets.begin()) {
                const TilesetKinds& tileset = *std::prev(it);
                const uint32_t id = gid - tileset.nFirstGid;
                // Catches gids in the gap between two tilesets, or past the last one: the search
                // only knows where a tileset starts, not where it ends.
                if (id < tileset.nTileCount) {
                    // By property, the id has to be in kinds. By position, the id itself is the
                    // kind: first gid 8 and gid 10 give id 2 and kind 2, provided the top row has
                    // more than two columns. An id in a lower row, or from KIND_COUNT up, has no
                    // kind.
                    if (tileset.bByProperty) {
                        const auto found = tileset.kinds.find(id);
                        bFound = found != tileset.kinds.end();
                        kind = bFound ? found->second : 0;
                    } else if (id < tileset.nColumns && id < KIND_COUNT) {
                        bFound = true;
                        kind = static_cast<uint8_t>(id);
                    }
                }
            }
            // A tile that stands for no kind is an error, not kind 0; otherwise a wrong tile would
            // silently turn into an empty-looking cell of the level.
            if (!bFound) {
                return Fail(m_layer->file, m_layer->place,
                            Printf(TEXT_TILED_NO_KIND, gid, static_cast<int>(i % FIELD_COLS) + 1,
                                   static_cast<int>(i / FIELD_COLS) + 1));
            }
            result[i / FIELD_COLS][i % FIELD_COLS] = kind;
        }
    }
    // Assigned once all cells have passed, so the caller's field is unchanged after a failure.
    field = result;
    return true;
}

// ---- TMX

bool CMapReader::ParseXml(const XmlFile& file, pugi::xml_document& document) {
    // parse_default has no DOCTYPE processing: pugixml never reads a DTD or an external entity and
    // expands only the five predefined entities and character references, so nothing in the
    // file can make the parse grow beyond the file itself.
    const pugi::xml_parse_result result = document.load_buffer(
        file.bytes.data(), file.bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    // The buffer is declared as UTF-8, so pugixml converts nothing and its offset counts the
    // file's own bytes, as Line needs.
    if (!result) {
        return Fail(file.name, file.Line(result.offset),
                    Printf(TEXT_TILED_NOT_XML, result.description()));
    }
    return true;
}

bool CMapReader::XmlInt(const XmlFile& file, const pugi::xml_node& node, const char* name,
                        int64_t& value, bool& bPresent) {
    const pugi::xml_attribute attribute = node.attribute(name);
    // In pugixml an attribute is "empty" when it does not exist. One written as width="" is
    // therefore present, and is refused below as not a number.
    bPresent = !attribute.empty();
    if (!bPresent) {
        // An absent attribute is no failure: value keeps the caller's default, and bPresent tells
        // the two cases apart.
        return true;
    }
    const std::string_view text = attribute.value();
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // Refuses an empty text and a lone "-". The limit of 12 characters keeps the sum below far
    // from overflowing an int64_t, so the loop needs no check of its own.
    if (i == text.size() || text.size() > 12) {
        return Fail(file.name, file.Line(node),
                    Printf(TEXT_TILED_NOT_AN_INTEGER, name, attribute.value()));
    }
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        // Digits alone are accepted after the sign: "+5", " 5" and "5.0" all fail. "-12" skips the
        // sign, builds 1 and then 12, and is negated at the end.
        if (text[i] < '0' || text[i] > '9') {
            return Fail(file.name, file.Line(node),
                        Printf(TEXT_TILED_NOT_AN_INTEGER, name, attribute.value()));
        }
        n = n * 10 + (text[i] - '0');
    }
    value = text[0] == '-' ? -n : n;
    return true;
}

bool CMapReader::XmlRequired(const XmlFile& file, const pugi::xml_node& node, const char* name,
                             int64_t& value) {
    bool bPresent = false;
    if (!XmlInt(file, node, name, value, bPresent)) {
        return false;
    }
    // XmlInt has already reported a malformed number; what is left to report here is an absent
    // one.
    return bPresent || Fail(file.name, file.Line(node), Printf(TEXT_TILED_MISSING, name));
}

bool CMapReader::ReadTmx(const std::vector<uint8_t>& bytes, const std::string& name) {
    const XmlFile file{bytes, name};
    pugi::xml_document document;
    if (!ParseXml(file, document)) {
        return false;
    }
    // The root element, past any declaration or comment before it.
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "map") {
        return Fail(name, file.Line(root), TEXT_TILED_NOT_A_MAP);
    }
    return ReadTmxMap(file, root);
}

bool CMapReader::ReadTmxMap(const XmlFile& file, const pugi::xml_node& map) {
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    int64_t nTileWidth = 0;
    int64_t nTileHeight = 0;
    int64_t nInfinite = 0;
    bool bPresent = false;
    // The order matters: || stops at the first failure, so CheckMapHeader sees four values that
    // were really read. A map without "infinite" leaves nInfinite at 0 and counts as finite.
    if (!XmlRequired(file, map, "width", nWidth) || !XmlRequired(file, map, "height", nHeight) ||
        !XmlRequired(file, map, "tilewidth", nTileWidth) ||
        !XmlRequired(file, map, "tileheight", nTileHeight) ||
        !XmlInt(file, map, "infinite", nInfinite, bPresent) ||
        !CheckMapHeader(file.name, file.Line(map), map.attribute("orientation").value(),
                        nInfinite != 0, nWidth, nHeight, nTileWidth, nTileHeight)) {
        return false;
    }
    for (const pugi::xml_node& node : map.children("tileset")) {
        int64_t nFirstGid = 0;
        if (!XmlRequired(file, node, "firstgid", nFirstGid) ||
            !CheckFirstGid(file.name, file.Line(node), nFirstGid)) {
            return false;
        }
        const pugi::xml_attribute source = node.attribute("source");
        // The attribute's presence decides, not its text: source="" still goes to the loader.
        const bool bOk = source.empty()
                             ? ReadTmxTileset(file, node, static_cast<uint32_t>(nFirstGid))
                             : ReadExternalTileset(file.name, file.Line(node), source.value(),
                                                   static_cast<uint32_t>(nFirstGid));
        if (!bOk) {
            return false;
        }
    }
    return ReadTmxLayers(file, map, 0);
}

bool CMapReader::ReadTmxTileset(const XmlFile& file, const pugi::xml_node& node,
                                uint32_t nFirstGid) {
    int64_t nTileWidth = 0;
    int64_t nTileHeight = 0;
    int64_t nCount = 0;
    int64_t nColumns = 0;
    int64_t nMargin = 0;
    int64_t nSpacing = 0;
    bool bCount = false;
    bool bColumns = false;
    bool bPresent = false;
    if (!XmlRequired(file, node, "tilewidth", nTileWidth) ||
        !XmlRequired(file, node, "tileheight", nTileHeight) ||
        !CheckTileSize(file.name, file.Line(node), nTileWidth, nTileHeight) ||
        !XmlInt(file, node, "tilecount", nCount, bCount) ||
        !XmlInt(file, node, "columns", nColumns, bColumns) ||
        !XmlInt(file, node, "margin", nMargin, bPresent) ||
        !XmlInt(file, node, "spacing", nSpacing, bPresent)) {
        return false;
    }
    TilesetKinds tileset;
    tileset.nFirstGid = nFirstGid;
    // Negative values become 0 and large ones UINT32_MAX, so the casts do not wrap. If the
    // attribute was absent, the 0 is replaced in CompleteTileset.
    tileset.nTileCount = static_cast<uint32_t>(std::clamp<int64_t>(nCount, 0, UINT32_MAX));
    tileset.nColumns = static_cast<uint32_t>(std::clamp<int64_t>(nColumns, 0, UINT32_MAX));
    int64_t nImageWidth = 0;
    int64_t nImageHeight = 0;
    // Without an image both sizes stay 0; columns that were not given then come out as 0, and
    // kinds can come from properties alone.
    if (const pugi::xml_node image = node.child("image"); image) {
        if (!XmlInt(file, image, "width", nImageWidth, bPresent) ||
            !XmlInt(file, image, "height", nImageHeight, bPresent)) {
            return false;
        }
    }
    for (const pugi::xml_node& tile : node.children("tile")) {
        for (const pugi::xml_node& property : tile.child("properties").children("property")) {
            if (std::string_view(property.attribute("name").value()) != "kind") {
                continue;
            }
            int64_t nId = 0;
            const pugi::xml_attribute value = property.attribute("value");
            // The id is asked for here, not once per tile, so a tile without a "kind" property may
            // lack one. A property without a value attribute is taken from its element text, the
            // form Tiled uses for strings with line breaks.
            if (!XmlRequired(file, tile, "id", nId) ||
                !AddKind(file.name, file.Line(property), tileset, nId,
                         value.empty() ? property.child_value() : value.value())) {
                return false;
            }
        }
    }
    // Has to follow the loop over the tiles, since a worked-out count depends on the highest id
    // that has a kind.
    CompleteTileset(tileset, bCount, bColumns, nImageWidth, nImageHeight, nMargin, nSpacing);
    m_tilesets.push_back(std::move(tileset));
    return true;
}

bool CMapReader::ReadTmxLayers(const XmlFile& file, const pugi::xml_node& parent, int32_t nDepth) {
    // Bounds the recursion, as the XML parse sets no depth limit of its own here. The map is depth
    // 0 and each group adds one.
    if (nDepth > TILED_MAX_DEPTH) {
        return Fail(file.name, file.Line(parent), TEXT_TILED_TOO_DEEP);
    }
    // Elements of other names, such as the tilesets already read, are passed over. Groups are
    // searched for tile layers, and because AddLayer holds the found layer in the reader, the
    // limit of one layer with tiles covers all groups together.
    for (const pugi::xml_node& node : parent.children()) {
        const std::string_view kind = node.name();
        if (kind == "layer") {
            if (!ReadTmxTileLayer(file, node)) {
                return false;
            }
        } else if (kind == "group") {
            if (!ReadTmxLayers(file, node, nDepth + 1)) {
                return false;
            }
        } else if (kind == "objectgroup") {
            // An object layer without objects is accepted, since dropping it loses nothing.
            if (node.child("object")) {
                return Fail(file.name, file.Line(node.child("object")), TEXT_TILED_OBJECTS);
            }
        } else if (kind == "imagelayer") {
            // A missing image or source attribute gives pugixml's empty string, not a null
            // pointer, so the dereference holds and an image layer without a picture passes.
            if (*node.child("image").attribute("source").value() != '\0') {
                return Fail(file.name, file.Line(node), TEXT_TILED_IMAGE_LAYER);
            }
        }
    }
    return true;
}

bool CMapReader::ReadTmxTileLayer(const XmlFile& file, const pugi::xml_node& layer) {
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    if (!XmlRequired(file, layer, "width", nWidth) ||
        !XmlRequired(file, layer, "height", nHeight)) {
        return false;
    }
    const pugi::xml_node data = layer.child("data");
    // Tested before the size, so a chunked layer is reported as infinite. It also works when there
    // is no data element: a null node has no children.
    if (data.child("chunk")) {
        return Fail(file.name, file.Line(data.child("chunk")), TEXT_TILED_INFINITE);
    }
    if (!CheckLayerSize(file.name, file.Line(layer), nWidth, nHeight)) {
        return false;
    }
    if (!data) {
        return Fail(file.name, file.Line(layer), Printf(TEXT_TILED_MISSING, "data"));
    }
    const std::string encoding = data.attribute("encoding").value();
    const std::string compression = data.attribute("compression").value();
    LayerGids gids{};
    std::string reason;
    if (encoding == "csv" || encoding.empty()) {
        // Compressed bytes need base64 around them, so a compression on CSV or tile elements
        // contradicts itself and is refused.
        if (!compression.empty()) {
            return Fail(file.name, file.Line(data), TEXT_TILED_COMPRESSED_PLAIN);
        }
        if (encoding == "csv") {
            int32_t nLine = 0;
            if (!ParseLayerCsv(data.child_value(), gids, nLine, reason)) {
                // The text starts on the data element's line; the offset counts its own newlines.
                const pugi::xml_node text = data.first_child();
                const int64_t nStart =
                    file.LineNumber(text ? text.offset_debug() : data.offset_debug());
                return Fail(file.name, nStart > 0 ? std::to_string(nStart + nLine) : "", reason);
            }
        } else {
            // Tiled's oldest layout: one <tile gid="…"/> element a cell.
            size_t n = 0;
            for (const pugi::xml_node& tile : data.children("tile")) {
                // Tested before the write, so a surplus element cannot write past the end of gids.
                if (n == gids.size()) {
                    return Fail(file.name, file.Line(tile), TEXT_TILED_TOO_MANY_CELLS);
                }
                int64_t gid = 0;
                bool bPresent = false;
                // A tile element without a gid leaves 0, an empty cell.
                if (!XmlInt(file, tile, "gid", gid, bPresent)) {
                    return false;
                }
                // XmlInt lets 12 digits through, more than 32 bits hold. A flipped gid such as
                // 2147483649 passes here and is refused by AddLayer with the cell's position.
                if (gid < 0 || gid > UINT32_MAX) {
                    return Fail(file.name, file.Line(tile), TEXT_TILED_CSV_TOO_BIG);
                }
                gids[n++] = static_cast<uint32_t>(gid);
            }
            if (n != gids.size()) {
                return Fail(file.name, file.Line(data), TEXT_TILED_TOO_FEW_CELLS);
            }
        }
    } else if (encoding == "base64") {
        LayerCompression method = LayerCompression::None;
        if (!CompressionOf(file.name, file.Line(data), compression, method)) {
            return false;
        }
        if (!DecodeLayerBase64(data.child_value(), method, gids, reason)) {
            return Fail(file.name, file.Line(data), reason);
        }
    } else {
        return Fail(file.name, file.Line(data),
                    Printf(TEXT_TILED_UNKNOWN_ENCODING, encoding.c_str()));
    }
    return AddLayer(gids, file.name, file.Line(data));
}

// ---- JSON

// What the parse callback throws at the first object or array past TILED_MAX_DEPTH.
struct JsonTooDeep {};

bool CMapReader::ParseJson(const std::vector<uint8_t>& bytes, const std::string& name,
                           Json& document) {
    // nlohmann calls back at each object's and array's start with the number of those around it,
    // before building it; the parse stops there, so no deeper value is ever built.
    const auto checkDepth = [](int nDepth, Json::parse_event_t event, Json&) {
        // The root has depth 0, so with a limit of 3 the depths 0, 1 and 2 pass and the next one
        // inside throws. A nested group costs two levels, its object and its "layers" array, so
        // JSON groups reach the limit at fewer levels than TMX groups do.
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            nDepth >= TILED_MAX_DEPTH) {
            throw JsonTooDeep{};
        }
        return true;
    };
    try {
        document = Json::parse(bytes.begin(), bytes.end(), checkDepth);
    } catch (const JsonTooDeep&) {
        return Fail(name, "", TEXT_TILED_TOO_DEEP);
    } catch (const Json::exception& exception) {
        // A syntax error, or a number too large for a double. nlohmann's message carries the line
        // and column itself.
        std::string message = exception.what();
        // Cuts up to the first "] ", so the text starts at nlohmann's own words; a message without
        // it is kept whole.
        if (const size_t at = message.find("] "); at != std::string::npos) {
            message.erase(0, at + 2);  // drop "[json.exception.parse_error.101] "
        }
        return Fail(name, "", Printf(TEXT_TILED_NOT_JSON, message.c_str()));
    }
    return true;
}

// Null for an absent key and for a value that is no object, so callers can ask without testing the
// type first. A member whose value is JSON null still gives a pointer. The pointer refers into
// object and lasts as long as it does.
const Json* Member(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The two overloads build the places of JSON errors step by step: "tilesets", then "tilesets[0]",
// then "tilesets[0].firstgid". An empty path is the document's root and gets no leading dot.
std::string Path(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
}

std::string Path(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

bool CMapReader::JsonInt(const std::string& file, const Json& object, const std::string& path,
                         const char* key, int64_t& value, bool& bPresent) {
    const Json* member = Member(object, key);
    bPresent = member != nullptr;
    if (!bPresent) {
        return true;
    }
    // Has to come before the next test, which is also true for unsigned numbers. Cutting at
    // INT64_MAX keeps 18446744073709551615 a huge number, where a plain conversion would turn it
    // into -1.
    if (member->is_number_unsigned()) {
        value =
            static_cast<int64_t>(std::min<uint64_t>(member->get<uint64_t>(), uint64_t{INT64_MAX}));
        return true;
    }
    if (member->is_number_integer()) {
        value = member->get<int64_t>();
        return true;
    }
    // Strings, null and numbers with a fraction or exponent end here: 26.0 is refused although it
    // equals 26.
    return Fail(file, Path(path, key),
                Printf(TEXT_TILED_NOT_AN_INTEGER, key, member->dump().c_str()));
}

bool CMapReader::JsonRequired(const std::string& file, const Json& object, const std::string& path,
                              const char* key, int64_t& value) {
    bool bPresent = false;
    if (!JsonInt(file, object, path, key, value, bPresent)) {
        return false;
    }
    // An absent key is reported at the object that lacks it; a bad value was reported by JsonInt
    // at the key itself.
    return bPresent || Fail(file, path, Printf(TEXT_TILED_MISSING, key));
}

// A member that is absent and one that is not a string both give an empty string, so callers who
// must tell them apart ask Member as well.
std::string JsonString(const Json& object, const char* key) {
    const Json* member = Member(object, key);
    return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

bool CMapReader::ReadJson(const std::vector<uint8_t>& bytes, const std::string& name) {
    Json document;
    if (!ParseJson(bytes, name, document)) {
        return false;
    }
    // A missing "type" is accepted, but one that is there has to be the string "map"; a number
    // there reads as an empty string and is refused.
    if (!document.is_object() ||
        (Member(document, "type") != nullptr && JsonString(document, "type") != "map")) {
        return Fail(name, "", TEXT_TILED_NOT_A_MAP);
    }
    return ReadJsonMap(name, document);
}

bool CMapReader::ReadJsonMap(const std::string& file, const Json& map) {
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    int64_t nTileWidth = 0;
    int64_t nTileHeight = 0;
    const Json* infinite = Member(map, "infinite");
    // The JSON true alone marks the map as infinite; layers with chunks are still caught in
    // ReadJsonTileLayer.
    const bool bInfinite = infinite != nullptr && infinite->is_boolean() && infinite->get<bool>();
    if (!JsonRequired(file, map, "", "width", nWidth) ||
        !JsonRequired(file, map, "", "height", nHeight) ||
        !JsonRequired(file, map, "", "tilewidth", nTileWidth) ||
        !JsonRequired(file, map, "", "tileheight", nTileHeight) ||
        !CheckMapHeader(file, "", JsonString(map, "orientation"), bInfinite, nWidth, nHeight,
                        nTileWidth, nTileHeight)) {
        return false;
    }
    // A map without tilesets is read on; it fails in Finish if a layer uses a tile.
    if (const Json* tilesets = Member(map, "tilesets"); tilesets != nullptr) {
        if (!tilesets->is_array()) {
            return Fail(file, "tilesets", TEXT_TILED_NOT_AN_ARRAY);
        }
        for (size_t i = 0; i < tilesets->size(); ++i) {
            const Json& tileset = (*tilesets)[i];
            const std::string path = Path("tilesets", i);
            int64_t nFirstGid = 0;
            if (!JsonRequired(file, tileset, path, "firstgid", nFirstGid) ||
                !CheckFirstGid(file, Path(path, "firstgid"), nFirstGid)) {
                return false;
            }
            const bool bOk =
                Member(tileset, "source") != nullptr
                    ? ReadExternalTileset(file, path, JsonString(tileset, "source"),
                                          static_cast<uint32_t>(nFirstGid))
                    : ReadJsonTileset(file, tileset, path, static_cast<uint32_t>(nFirstGid));
            if (!bOk) {
                return false;
            }
        }
    }
    const Json* layers = Member(map, "layers");
    // No "layers" at all is no error: Finish then yields a field of kind 0.
    return layers == nullptr || ReadJsonLayers(file, *layers, "layers", 0);
}

bool CMapReader::ReadJsonTileset(const std::string& file, const Json& tileset,
                                 const std::string& path, uint32_t nFirstGid) {
    // Reached with a non-object from an external file, whose root can be any JSON value.
    if (!tileset.is_object()) {
        return Fail(file, path, TEXT_TILED_NOT_A_TILESET);
    }
    int64_t nTileWidth = 0;
    int64_t nTileHeight = 0;
    int64_t nCount = 0;
    int64_t nColumns = 0;
    int64_t nMargin = 0;
    int64_t nSpacing = 0;
    int64_t nImageWidth = 0;
    int64_t nImageHeight = 0;
    bool bCount = false;
    bool bColumns = false;
    bool bPresent = false;
    // The image's size is in the tileset object itself here, where TMX has it on a child element.
    if (!JsonRequired(file, tileset, path, "tilewidth", nTileWidth) ||
        !JsonRequired(file, tileset, path, "tileheight", nTileHeight) ||
        !CheckTileSize(file, path, nTileWidth, nTileHeight) ||
        !JsonInt(file, tileset, path, "tilecount", nCount, bCount) ||
        !JsonInt(file, tileset, path, "columns", nColumns, bColumns) ||
        !JsonInt(file, tileset, path, "margin", nMargin, bPresent) ||
        !JsonInt(file, tileset, path, "spacing", nSpacing, bPresent) ||
        !JsonInt(file, tileset, path, "imagewidth", nImageWidth, bPresent) ||
        !JsonInt(file, tileset, path, "imageheight", nImageHeight, bPresent)) {
        return false;
    }
    TilesetKinds kinds;
    kinds.nFirstGid = nFirstGid;
    kinds.nTileCount = static_cast<uint32_t>(std::clamp<int64_t>(nCount, 0, UINT32_MAX));
    kinds.nColumns = static_cast<uint32_t>(std::clamp<int64_t>(nColumns, 0, UINT32_MAX));
    // A "tiles" that is not an array is passed over, so such a tileset maps by position.
    if (const Json* tiles = Member(tileset, "tiles"); tiles != nullptr && tiles->is_array()) {
        for (size_t i = 0; i < tiles->size(); ++i) {
            const Json& tile = (*tiles)[i];
            const std::string tilePath = Path(Path(path, "tiles"), i);
            const Json* properties = Member(tile, "properties");
            if (properties == nullptr) {
                continue;
            }
            int64_t nId = 0;
            if (!JsonRequired(file, tile, tilePath, "id", nId)) {
                return false;
            }
            const std::string propertiesPath = Path(tilePath, "properties");
            // Tiled 1.2 and later write a list of {name, type, value}; older ones an object.
            if (properties->is_array()) {
                for (size_t j = 0; j < properties->size(); ++j) {
                    const Json& property = (*properties)[j];
                    if (JsonString(property, "name") != "kind") {
                        continue;
                    }
                    const Json* value = Member(property, "value");
                    // Values that are not strings are taken as their JSON text: the number 3
                    // becomes "3", which counts if that character is in KIND_CHARS, while true
                    // becomes "true" and is refused. A property without a value gives an empty
                    // string, refused too.
                    const std::string text = value != nullptr && value->is_string()
                                                 ? value->get<std::string>()
                                                 : (value != nullptr ? value->dump() : "");
                    if (!AddKind(file, Path(Path(propertiesPath, j), "value"), kinds, nId, text)) {
                        return false;
                    }
                }
            } else if (const Json* value = Member(*properties, "kind"); value != nullptr) {
                const std::string text =
                    value->is_string() ? value->get<std::string>() : value->dump();
                if (!AddKind(file, Path(propertiesPath, "kind"), kinds, nId, text)) {
                    return false;
                }
            }
        }
    }
    // As in ReadTmxTileset, this needs all the kinds collected first.
    CompleteTileset(kinds, bCount, bColumns, nImageWidth, nImageHeight, nMargin, nSpacing);
    m_tilesets.push_back(std::move(kinds));
    return true;
}

bool CMapReader::ReadJsonLayers(const std::string& file, const Json& layers,
                                const std::string& path, int32_t nDepth) {
    if (nDepth > TILED_MAX_DEPTH) {
        return Fail(file, path, TEXT_TILED_TOO_DEEP);
    }
    if (!layers.is_array()) {
        return Fail(file, path, TEXT_TILED_NOT_AN_ARRAY);
    }
    for (size_t i = 0; i < layers.size(); ++i) {
        const Json& layer = layers[i];
        const std::string layerPath = Path(path, i);
        // An entry that is no object, or has no type, gives an empty string here and is passed
        // over like an unknown layer type.
        const std::string type = JsonString(layer, "type");
        if (type == "tilelayer") {
            if (!ReadJsonTileLayer(file, layer, layerPath)) {
                return false;
            }
        } else if (type == "group") {
            const Json* children = Member(layer, "layers");
            if (children != nullptr &&
                !ReadJsonLayers(file, *children, Path(layerPath, "layers"), nDepth + 1)) {
                return false;
            }
        } else if (type == "objectgroup") {
            const Json* objects = Member(layer, "objects");
            if (objects != nullptr && objects->is_array() && !objects->empty()) {
                return Fail(file, Path(layerPath, "objects"), TEXT_TILED_OBJECTS);
            }
        } else if (type == "imagelayer") {
            if (!JsonString(layer, "image").empty()) {
                return Fail(file, Path(layerPath, "image"), TEXT_TILED_IMAGE_LAYER);
            }
        }
    }
    return true;
}

bool CMapReader::ReadJsonTileLayer(const std::string& file, const Json& layer,
                                   const std::string& path) {
    if (Member(layer, "chunks") != nullptr) {
        return Fail(file, Path(path, "chunks"), TEXT_TILED_INFINITE);
    }
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    if (!JsonRequired(file, layer, path, "width", nWidth) ||
        !JsonRequired(file, layer, path, "height", nHeight) ||
        !CheckLayerSize(file, path, nWidth, nHeight)) {
        return false;
    }
    const Json* data = Member(layer, "data");
    const std::string dataPath = Path(path, "data");
    if (data == nullptr) {
        return Fail(file, path, Printf(TEXT_TILED_MISSING, "data"));
    }
    const std::string encoding = JsonString(layer, "encoding");
    const std::string compression = JsonString(layer, "compression");
    LayerGids gids{};
    if (encoding == "base64") {
        LayerCompression method = LayerCompression::None;
        if (!CompressionOf(file, Path(path, "compression"), compression, method)) {
            return false;
        }
        // get_ref throws on any other type, so the test comes first; the error then has the
        // member's path, where the catch in ReadTiledMap would leave the place empty.
        if (!data->is_string()) {
            return Fail(file, dataPath, TEXT_TILED_BAD_BASE64);
        }
        std::string reason;
        if (!DecodeLayerBase64(data->get_ref<const std::string&>(), method, gids, reason)) {
            return Fail(file, dataPath, reason);
        }
    } else if (encoding == "csv" || encoding.empty()) {
        if (!compression.empty()) {
            return Fail(file, Path(path, "compression"), TEXT_TILED_COMPRESSED_PLAIN);
        }
        if (!data->is_array()) {
            return Fail(file, dataPath, TEXT_TILED_NOT_AN_ARRAY);
        }
        // Comparing the sizes first lets the loop index both arrays by the same i.
        if (data->size() != gids.size()) {
            return Fail(
                file, dataPath,
                data->size() > gids.size() ? TEXT_TILED_TOO_MANY_CELLS : TEXT_TILED_TOO_FEW_CELLS);
        }
        for (size_t i = 0; i < gids.size(); ++i) {
            const Json& value = (*data)[i];
            // nlohmann stores whole numbers from 0 up as unsigned, so this one test refuses
            // negatives, fractions and strings; the range test after it makes the cast below
            // lossless.
            if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX) {
                return Fail(file, Path(dataPath, i), TEXT_TILED_CSV_NOT_A_NUMBER);
            }
            gids[i] = static_cast<uint32_t>(value.get<uint64_t>());
        }
    } else {
        return Fail(file, Path(path, "encoding"),
                    Printf(TEXT_TILED_UNKNOWN_ENCODING, encoding.c_str()));
    }
    return AddLayer(gids, file, dataPath);
}

}  // namespace

TiledFormat TiledFormatOfPath(const std::string& path) {
    // The ending is compared in lower case, so "MAZE.TMX" is recognised. It is five bytes long,
    // just enough for ".json".
    const std::string end = LowerEnding(path);
    if (end.ends_with(".tmx") || end.ends_with(".tsx")) {
        return TiledFormat::Tmx;
    }
    if (end.ends_with(".tmj") || end.ends_with(".tsj") || end.ends_with(".json")) {
        return TiledFormat::Json;
    }
    // The reader itself does not stop at None: ReadTiledMap and ReadExternalTileset treat all but
    // Json as XML.
    return TiledFormat::None;
}

bool IsTiledTilesetPath(const std::string& path) {
    const std::string end = LowerEnding(path);
    // ".json" is left out because a map can have that ending as well.
    return end.ends_with(".tsx") || end.ends_with(".tsj");
}

std::string FormatTiledError(const TiledError& error) {
    // Gives "a.tmx:12: error: ..." with a place and "a.tmj: error: ..." without one; the colon
    // before the place goes with it.
    return error.file + (error.place.empty() ? "" : ":" + error.place) +
           ": error: " + error.message + "\n";
}

bool ReadTiledMap(const std::vector<uint8_t>& bytes, const std::string& name, TiledFormat format,
                  const TilesetLoader& loader, Field& field, TiledError& error) {
    // A new reader for each call, so no tileset or layer carries over from an earlier map.
    CMapReader reader(loader, error);
    try {
        const bool bRead = format == TiledFormat::Json ? reader.ReadJson(bytes, name)
                                                       : reader.ReadTmx(bytes, name);
        // Finish runs only after a successful read. As it writes field last, a false from this
        // function leaves the caller's field as it was.
        return bRead && reader.Finish(field);
    } catch (const std::bad_alloc&) {
        error = {name, "", TEXT_OUT_OF_MEMORY};
    } catch (const std::exception& exception) {
        error = {name, "", exception.what()};
    }
    return false;
}
