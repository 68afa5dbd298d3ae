// Reading a Tiled map into a level. XML through pugixml, JSON through nlohmann-json; both are
// caught at this file's edge, so nothing they might throw leaves it.

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "output_texts.h"
#include "text_format.h"
#include "tiled_layer_data.h"
#include "tiled_map.h"
#include "tiled_texts.h"

namespace {

using Json = nlohmann::json;

// Tiled keeps the flips and the hexagonal rotation in a gid's top four bits.
constexpr uint32_t GID_TRANSFORM_BITS = 0xF0000000u;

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
    std::string end = path.substr(path.size() > 5 ? path.size() - 5 : 0);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return end;
}

// A tileset as far as kinds go: which of its tiles stand for which kind.
struct TilesetKinds {
    uint32_t nTileCount = 0;
    uint32_t nColumns = 0;
    // A tileset that names kinds by property maps only the tiles that carry one; a tileset
    // without any maps its top row by position, kind k at column k.
    bool bByProperty = false;
    // (tile id, kind), by id once the tileset is read; for an id named twice, the last kind.
    std::vector<std::pair<uint32_t, uint8_t>> kinds;
};

// A tileset where the map places it. A tileset file named more than once is read once and
// shared.
struct PlacedTileset {
    uint32_t nFirstGid = 0;
    std::shared_ptr<const TilesetKinds> pKinds;
};

// Qt's QString::toInt: ASCII white space around an optional sign and decimal digits, within 32
// bits; anything else is 0. Tiled reads a TMX map's "infinite" so, and a JSON map's when it is a
// string.
int64_t QtToInt(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    const bool bNegative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return 0;
    }
    int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        n = n * 10 + (c - '0');
        if (n > int64_t{INT32_MAX} + 1) {
            return 0;
        }
    }
    n = bNegative ? -n : n;
    return n < INT32_MIN || n > INT32_MAX ? 0 : n;
}

// Sizes a tileset may leave out, worked out from its image.
void CompleteTileset(TilesetKinds& tileset, bool bCountGiven, bool bColumnsGiven,
                     int64_t nImageWidth, int64_t nImageHeight, int64_t nMargin, int64_t nSpacing) {
    const int64_t step = TILED_TILE_SIZE + std::max<int64_t>(nSpacing, 0);
    auto across = [&](int64_t size) {
        const int64_t usable =
            size - 2 * std::max<int64_t>(nMargin, 0) + std::max<int64_t>(nSpacing, 0);
        return usable > 0 ? std::min<int64_t>(usable / step, UINT32_MAX) : 0;
    };
    // The kinds in order of their ids, the last of each id kept, as a map's assignment would.
    const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(tileset.kinds.begin(), tileset.kinds.end(), byId)) {
        std::stable_sort(tileset.kinds.begin(), tileset.kinds.end(), byId);
    }
    auto kept = tileset.kinds.begin();
    for (auto it = tileset.kinds.begin(); it != tileset.kinds.end(); ++it) {
        if (std::next(it) == tileset.kinds.end() || std::next(it)->first != it->first) {
            *kept++ = *it;
        }
    }
    tileset.kinds.erase(kept, tileset.kinds.end());
    if (!bColumnsGiven) {
        tileset.nColumns = static_cast<uint32_t>(across(nImageWidth));
    }
    if (!bCountGiven) {
        uint64_t n = uint64_t{tileset.nColumns} * static_cast<uint64_t>(across(nImageHeight));
        if (!tileset.kinds.empty()) {
            n = std::max<uint64_t>(n, uint64_t{tileset.kinds.back().first} + 1);
        }
        tileset.nTileCount = static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
    }
}

// An XML file's bytes, with how many line ends come before each block of them: a place's
// line is then counted from the start of its block, not of the file, and the counts take a
// 32nd of the file's size whatever it holds. They are counted when a message first needs a line,
// so a file that reads without one is never counted at all.
struct XmlFile {
    static constexpr ptrdiff_t BLOCK_BYTES = 256;
    XmlFile(const std::vector<uint8_t>& fileBytes, std::string fileName)
        : bytes(fileBytes), name(std::move(fileName)) {}
    void CountLines() const {
        blockLines.reserve(bytes.size() / BLOCK_BYTES + 1);
        ptrdiff_t nLines = 0;
        for (ptrdiff_t at = 0; at <= std::ssize(bytes); at += BLOCK_BYTES) {
            blockLines.push_back(nLines);
            nLines += LineEnds(bytes.data() + at, std::min(BLOCK_BYTES, std::ssize(bytes) - at));
        }
    }
    // Counted eight bytes a step: this pass is over every byte of the file, and a byte at a
    // time took as long as pugixml's whole parse.
    static ptrdiff_t LineEnds(const uint8_t* block, ptrdiff_t n) {
        constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
        ptrdiff_t nEnds = 0;
        ptrdiff_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, block + i, 8);
            const uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;  // a zero byte for each '\n'
            // The top bit of each byte of zero is set, and of no other byte; the multiply
            // adds those eight bits up in the top byte.
            const uint64_t zeros = ~(((x & LOW7) + LOW7) | x | LOW7) >> 7;
            nEnds += static_cast<ptrdiff_t>((zeros * 0x0101010101010101ull) >> 56);
        }
        return nEnds + std::count(block + i, block + n, '\n');
    }
    const std::vector<uint8_t>& bytes;
    std::string name;
    mutable std::vector<ptrdiff_t> blockLines;  // [k]: the line ends before byte k * BLOCK_BYTES
    // The line (from 1) that holds the byte at offset; 0 for pugixml's -1, no offset.
    int64_t LineNumber(ptrdiff_t offset) const {
        if (offset < 0) {
            return 0;
        }
        if (blockLines.empty()) {
            CountLines();
        }
        const ptrdiff_t end = std::min(offset, std::ssize(bytes));
        const ptrdiff_t block = end / BLOCK_BYTES;
        return blockLines[static_cast<size_t>(block)] +
               std::count(bytes.begin() + block * BLOCK_BYTES, bytes.begin() + end, '\n') + 1;
    }
    std::string Line(ptrdiff_t offset) const {
        const int64_t nLine = LineNumber(offset);
        return nLine > 0 ? std::to_string(nLine) : std::string();
    }
    std::string Line(const pugi::xml_node& node) const { return Line(node.offset_debug()); }
};

// Where something is for a message: a JSON path as it stands, or a place in an XML file whose line
// is counted only when the message is made.
class CPlace {
  public:
    CPlace(std::string text) : m_text(std::move(text)) {}  // NOLINT: a path is a place
    CPlace(const char* text) : m_text(text) {}             // NOLINT: so is a literal one
    CPlace(const XmlFile& file, ptrdiff_t nOffset) : m_pFile(&file), m_nOffset(nOffset) {}
    CPlace(const XmlFile& file, const pugi::xml_node& node)
        : m_pFile(&file), m_nOffset(node.offset_debug()) {}
    std::string Text() const { return m_pFile != nullptr ? m_pFile->Line(m_nOffset) : m_text; }

  private:
    std::string m_text;
    const XmlFile* m_pFile = nullptr;
    ptrdiff_t m_nOffset = -1;
};

// The one tile layer with tiles, and where it was.
struct FoundLayer {
    LayerGids gids{};
    std::string file;
    CPlace place;
};

class CMapReader {
  public:
    CMapReader(const TilesetLoader& loader, TiledError& error) : m_loader(loader), m_error(error) {}

    bool Fail(const std::string& file, const CPlace& place, const std::string& message) {
        m_error = {file, place.Text(), message};
        return false;
    }

    // Counts n more bytes read or decoded against the import's bound.
    bool Charge(const std::string& file, const CPlace& place, size_t n) {
        if (n > TILED_MAX_IMPORT_BYTES - m_nCharged) {
            return Fail(file, place, TEXT_TILED_IMPORT_TOO_LARGE);
        }
        m_nCharged += n;
        return true;
    }

    bool ReadTmx(const std::vector<uint8_t>& bytes, const std::string& name);
    bool ReadJson(const std::vector<uint8_t>& bytes, const std::string& name);
    bool Finish(Field& field);
    uint64_t Steps() const { return m_nSteps; }

  private:
    // pugixml's attribute() and child() by name, counted: each looks through its node once.
    pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* name);
    pugi::xml_node Child(const pugi::xml_node& node, const char* name);

    bool ParseXml(const XmlFile& file, pugi::xml_document& document);
    bool XmlInt(const XmlFile& file, const pugi::xml_node& node, const char* name, int64_t& value,
                bool& bPresent);
    bool XmlRequired(const XmlFile& file, const pugi::xml_node& node, const char* name,
                     int64_t& value);
    bool ReadTmxMap(const XmlFile& file, const pugi::xml_node& map);
    bool ReadTmxTileset(const XmlFile& file, const pugi::xml_node& node, TilesetKinds& tileset);
    bool ReadTmxLayers(const XmlFile& file, const pugi::xml_node& parent, int32_t nDepth);
    bool ReadTmxTileLayer(const XmlFile& file, const pugi::xml_node& layer);

    bool ParseJson(const std::vector<uint8_t>& bytes, const std::string& name, Json& document);
    const Json* Member(const Json& object, const char* key);
    std::string JsonString(const Json& object, const char* key);
    bool JsonInt(const std::string& file, const Json& object, const std::string& path,
                 const char* key, int64_t& value, bool& bPresent);
    bool JsonRequired(const std::string& file, const Json& object, const std::string& path,
                      const char* key, int64_t& value);
    bool ReadJsonMap(const std::string& file, const Json& map);
    bool ReadJsonTileset(const std::string& file, const Json& tileset, const std::string& path,
                         TilesetKinds& kinds);
    bool ReadJsonLayers(const std::string& file, const Json& layers, const std::string& path,
                        int32_t nDepth);
    bool ReadJsonTileLayer(const std::string& file, const Json& layer, const std::string& path);

    bool ReadExternalTileset(const std::string& file, const CPlace& place,
                             const std::string& source, uint32_t nFirstGid);
    void AddTileset(uint32_t nFirstGid, TilesetKinds&& tileset);
    bool CheckMapHeader(const std::string& file, const CPlace& place,
                        const std::string& orientation, bool bInfinite, int64_t nWidth,
                        int64_t nHeight, int64_t nTileWidth, int64_t nTileHeight);
    bool CheckFirstGid(const std::string& file, const CPlace& place, int64_t nFirstGid);
    bool CheckTileSize(const std::string& file, const CPlace& place, int64_t nWidth,
                       int64_t nHeight);
    bool CheckLayerSize(const std::string& file, const CPlace& place, int64_t nWidth,
                        int64_t nHeight);
    bool CompressionOf(const std::string& file, const CPlace& place, const std::string& compression,
                       LayerCompression& method);
    bool DecodeBase64Layer(const std::string& file, const CPlace& place, std::string_view text,
                           LayerCompression method, LayerGids& gids);
    static bool AddKind(TilesetKinds& tileset, int64_t nId, std::string_view value,
                        std::string& message);
    void SawLayer(std::string_view kind, std::string_view name);
    bool AddLayer(const LayerGids& gids, const std::string& file, const CPlace& place);
    bool CheckHasTileLayer(const std::string& file, const CPlace& place);

    const TilesetLoader& m_loader;
    TiledError& m_error;
    std::vector<PlacedTileset> m_tilesets;
    // Tileset files already read in this import, by the file the kernel opened.
    std::map<TiledFileId, std::shared_ptr<const TilesetKinds>> m_files;
    std::unique_ptr<XmlFile> m_pMapFile;
    std::optional<FoundLayer> m_layer;
    bool m_bTileLayer = false;
    // The layers seen, for the message when none is a tile layer: the first few, and a count.
    std::string m_layersSeen;
    size_t m_nLayersSeen = 0;
    size_t m_nCharged = 0;
    uint64_t m_nSteps = 0;
};

// ---- what both formats share

bool CMapReader::CheckMapHeader(const std::string& file, const CPlace& place,
                                const std::string& orientation, bool bInfinite, int64_t nWidth,
                                int64_t nHeight, int64_t nTileWidth, int64_t nTileHeight) {
    if (orientation != "orthogonal") {
        return Fail(file, place, Printf(TEXT_TILED_NOT_ORTHOGONAL, orientation.c_str()));
    }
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

bool CMapReader::CheckFirstGid(const std::string& file, const CPlace& place, int64_t nFirstGid) {
    if (nFirstGid < 1 || nFirstGid > INT32_MAX) {
        return Fail(file, place,
                    Printf(TEXT_TILED_BAD_FIRST_GID, static_cast<long long>(nFirstGid)));
    }
    return true;
}

bool CMapReader::CheckTileSize(const std::string& file, const CPlace& place, int64_t nWidth,
                               int64_t nHeight) {
    if (nWidth != TILED_TILE_SIZE || nHeight != TILED_TILE_SIZE) {
        return Fail(file, place,
                    Printf(TEXT_TILED_TILESET_TILE_SIZE, static_cast<long long>(nWidth),
                           static_cast<long long>(nHeight)));
    }
    return true;
}

bool CMapReader::CheckLayerSize(const std::string& file, const CPlace& place, int64_t nWidth,
                                int64_t nHeight) {
    if (nWidth != FIELD_COLS || nHeight != FIELD_ROWS) {
        return Fail(file, place,
                    Printf(TEXT_TILED_LAYER_SIZE, static_cast<long long>(nWidth),
                           static_cast<long long>(nHeight)));
    }
    return true;
}

// The method a layer's "compression" names; none for an empty name.
bool CMapReader::CompressionOf(const std::string& file, const CPlace& place,
                               const std::string& compression, LayerCompression& method) {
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

// The place of a kind is made only when it is wrong: a tileset may hold very many.
bool CMapReader::AddKind(TilesetKinds& tileset, int64_t nId, std::string_view value,
                         std::string& message) {
    uint8_t kind = 0;
    if (!KindOfChar(value, kind)) {
        message = Printf(TEXT_TILED_BAD_KIND, std::string(value).c_str());
        return false;
    }
    if (nId < 0 || nId > INT32_MAX) {
        message = Printf(TEXT_TILED_BAD_TILE_ID, static_cast<long long>(nId));
        return false;
    }
    tileset.bByProperty = true;
    tileset.kinds.emplace_back(static_cast<uint32_t>(nId), kind);
    return true;
}

bool CMapReader::DecodeBase64Layer(const std::string& file, const CPlace& place,
                                   std::string_view text, LayerCompression method,
                                   LayerGids& gids) {
    // What decoding may produce at most, counted before it is produced: the base64 text's bytes,
    // and a decompressed layer with the byte past it that shows a layer too large.
    const size_t nMost =
        text.size() / 4 * 3 + 3 + (method != LayerCompression::None ? TILED_LAYER_BYTES + 1 : 0);
    std::string reason;
    if (!Charge(file, place, nMost)) {
        return false;
    }
    if (!DecodeLayerBase64(text, method, gids, reason)) {
        return Fail(file, place, reason);
    }
    return true;
}

// The few first layers of the map, by their kind and name, for the message when none holds tiles.
void CMapReader::SawLayer(std::string_view kind, std::string_view name) {
    constexpr size_t LAYERS_NAMED = 8;
    constexpr size_t NAME_BYTES = 40;
    if (m_nLayersSeen++ >= LAYERS_NAMED) {
        return;
    }
    if (name.size() > NAME_BYTES) {
        size_t cut = NAME_BYTES;
        while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80) {
            --cut;  // not inside a UTF-8 character
        }
        m_layersSeen +=
            Printf("%s%.*s \"%.*s...\"", m_layersSeen.empty() ? "" : ", ",
                   static_cast<int>(kind.size()), kind.data(), static_cast<int>(cut), name.data());
    } else {
        m_layersSeen += Printf("%s%.*s \"%.*s\"", m_layersSeen.empty() ? "" : ", ",
                               static_cast<int>(kind.size()), kind.data(),
                               static_cast<int>(name.size()), name.data());
    }
}

// A map without any tile layer holds no level, not an empty one: it is refused rather than saved
// over the level it would replace. An empty tile layer is an empty level.
bool CMapReader::CheckHasTileLayer(const std::string& file, const CPlace& place) {
    if (m_bTileLayer) {
        return true;
    }
    if (m_nLayersSeen == 0) {
        return Fail(file, place, TEXT_TILED_NO_LAYERS);
    }
    std::string found = m_layersSeen;
    if (m_nLayersSeen > 8) {
        found += Printf(" and %zu more", m_nLayersSeen - 8);
    }
    return Fail(file, place, Printf(TEXT_TILED_NO_TILE_LAYER, found.c_str()));
}

bool CMapReader::AddLayer(const LayerGids& gids, const std::string& file, const CPlace& place) {
    m_bTileLayer = true;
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
    if (m_layer) {
        return Fail(
            file, place,
            Printf(TEXT_TILED_SECOND_LAYER, (m_layer->file + ":" + m_layer->place.Text()).c_str()));
    }
    m_layer = FoundLayer{gids, file, place};
    return true;
}

void CMapReader::AddTileset(uint32_t nFirstGid, TilesetKinds&& tileset) {
    m_tilesets.push_back({nFirstGid, std::make_shared<const TilesetKinds>(std::move(tileset))});
}

bool CMapReader::ReadExternalTileset(const std::string& file, const CPlace& place,
                                     const std::string& source, uint32_t nFirstGid) {
    TilesetFile loaded;
    std::string reason;
    const auto known = [this](const TiledFileId& id) { return m_files.contains(id); };
    const size_t nLeft = std::min(TILED_MAX_FILE_BYTES, TILED_MAX_IMPORT_BYTES - m_nCharged);
    if (!m_loader || !m_loader(source, known, nLeft, loaded, reason)) {
        return Fail(file, place, Printf(TEXT_TILED_NO_TILESET, source.c_str(), reason.c_str()));
    }
    if (loaded.bKnown) {
        const auto it = m_files.find(loaded.id);
        if (it != m_files.end()) {
            m_tilesets.push_back({nFirstGid, it->second});
            return true;
        }
    }
    const std::string& name = loaded.name;
    const std::vector<uint8_t>& bytes = loaded.bytes;
    if (!Charge(name, "", bytes.size())) {
        return false;
    }
    TilesetKinds tileset;
    if (TiledFormatOfPath(source) == TiledFormat::Json) {
        Json document;
        if (!ParseJson(bytes, name, document) ||
            !ReadJsonTileset(name, document, std::string(), tileset)) {
            return false;
        }
    } else {
        const XmlFile tsx{bytes, name};
        pugi::xml_document document;
        if (!ParseXml(tsx, document)) {
            return false;
        }
        const pugi::xml_node root = document.document_element();
        if (std::string_view(root.name()) != "tileset") {
            return Fail(name, CPlace(tsx, root), TEXT_TILED_NOT_A_TILESET);
        }
        if (!ReadTmxTileset(tsx, root, tileset)) {
            return false;
        }
    }
    AddTileset(nFirstGid, std::move(tileset));
    m_files.emplace(loaded.id, m_tilesets.back().pKinds);
    return true;
}

bool CMapReader::Finish(Field& field) {
    Field result{};
    std::sort(
        m_tilesets.begin(), m_tilesets.end(),
        [](const PlacedTileset& a, const PlacedTileset& b) { return a.nFirstGid < b.nFirstGid; });
    if (m_layer) {
        for (size_t i = 0; i < m_layer->gids.size(); ++i) {
            const uint32_t gid = m_layer->gids[i];
            if (gid == 0) {
                continue;  // Tiled's empty tile
            }
            // The tileset with the largest first gid not above this one holds the tile.
            const auto it = std::upper_bound(m_tilesets.begin(), m_tilesets.end(), gid,
                                             [](uint32_t value, const PlacedTileset& tileset) {
                                                 return value < tileset.nFirstGid;
                                             });
            bool bFound = false;
            uint8_t kind = 0;
            if (it != m_tilesets.begin()) {
                const TilesetKinds& tileset = *std::prev(it)->pKinds;
                const uint32_t id = gid - std::prev(it)->nFirstGid;
                if (id < tileset.nTileCount) {
                    if (tileset.bByProperty) {
                        const auto found = std::lower_bound(
                            tileset.kinds.begin(), tileset.kinds.end(), id,
                            [](const auto& entry, uint32_t value) { return entry.first < value; });
                        bFound = found != tileset.kinds.end() && found->first == id;
                        kind = bFound ? found->second : 0;
                    } else if (id < tileset.nColumns && id < KIND_COUNT) {
                        bFound = true;
                        kind = static_cast<uint8_t>(id);
                    }
                }
            }
            if (!bFound) {
                return Fail(m_layer->file, m_layer->place,
                            Printf(TEXT_TILED_NO_KIND, gid, static_cast<int>(i % FIELD_COLS) + 1,
                                   static_cast<int>(i / FIELD_COLS) + 1));
            }
            result[i / FIELD_COLS][i % FIELD_COLS] = kind;
        }
    }
    field = result;
    return true;
}

// ---- TMX

// Whether a node's or attribute's name is want: inlined, as a call to strcmp for each of the
// many short names took more time than the parse.
inline bool NameIs(const char* name, const char* want) {
    while (*want != '\0' && *name == *want) {
        ++name;
        ++want;
    }
    return *name == *want;
}

pugi::xml_attribute CMapReader::Attribute(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        ++m_nSteps;
        if (NameIs(attribute.name(), name)) {
            return attribute;
        }
    }
    return {};
}

pugi::xml_node CMapReader::Child(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        ++m_nSteps;
        if (NameIs(child.name(), name)) {
            return child;
        }
    }
    return {};
}

bool CMapReader::ParseXml(const XmlFile& file, pugi::xml_document& document) {
    // parse_default has no DOCTYPE processing: pugixml never reads a DTD or an external entity and
    // expands only the five predefined entities and character references, so nothing in the
    // file can make the parse grow beyond the file itself.
    const pugi::xml_parse_result result = document.load_buffer(
        file.bytes.data(), file.bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        return Fail(file.name, CPlace(file, result.offset),
                    Printf(TEXT_TILED_NOT_XML, result.description()));
    }
    return true;
}

bool CMapReader::XmlInt(const XmlFile& file, const pugi::xml_node& node, const char* name,
                        int64_t& value, bool& bPresent) {
    const pugi::xml_attribute attribute = Attribute(node, name);
    bPresent = !attribute.empty();
    if (!bPresent) {
        return true;
    }
    const std::string_view text = attribute.value();
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() > 12) {
        return Fail(file.name, CPlace(file, node),
                    Printf(TEXT_TILED_NOT_AN_INTEGER, name, attribute.value()));
    }
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return Fail(file.name, CPlace(file, node),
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
    return bPresent || Fail(file.name, CPlace(file, node), Printf(TEXT_TILED_MISSING, name));
}

bool CMapReader::ReadTmx(const std::vector<uint8_t>& bytes, const std::string& name) {
    // Kept to the end of the import: the layer's place is counted only if a message names it.
    m_pMapFile = std::make_unique<XmlFile>(bytes, name);
    const XmlFile& file = *m_pMapFile;
    pugi::xml_document document;
    if (!ParseXml(file, document)) {
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "map") {
        return Fail(name, CPlace(file, root), TEXT_TILED_NOT_A_MAP);
    }
    return ReadTmxMap(file, root);
}

bool CMapReader::ReadTmxMap(const XmlFile& file, const pugi::xml_node& map) {
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    int64_t nTileWidth = 0;
    int64_t nTileHeight = 0;
    // Tiled takes "infinite" as a number by Qt's rules, anything else as 0, so "true" is a finite
    // map there and here.
    const bool bInfinite = QtToInt(Attribute(map, "infinite").value()) != 0;
    if (!XmlRequired(file, map, "width", nWidth) || !XmlRequired(file, map, "height", nHeight) ||
        !XmlRequired(file, map, "tilewidth", nTileWidth) ||
        !XmlRequired(file, map, "tileheight", nTileHeight) ||
        !CheckMapHeader(file.name, CPlace(file, map), Attribute(map, "orientation").value(),
                        bInfinite, nWidth, nHeight, nTileWidth, nTileHeight)) {
        return false;
    }
    for (const pugi::xml_node& node : map.children("tileset")) {
        ++m_nSteps;
        int64_t nFirstGid = 0;
        if (!XmlRequired(file, node, "firstgid", nFirstGid) ||
            !CheckFirstGid(file.name, CPlace(file, node), nFirstGid)) {
            return false;
        }
        const pugi::xml_attribute source = Attribute(node, "source");
        if (!source.empty()) {
            if (!ReadExternalTileset(file.name, CPlace(file, node), source.value(),
                                     static_cast<uint32_t>(nFirstGid))) {
                return false;
            }
            continue;
        }
        TilesetKinds tileset;
        if (!ReadTmxTileset(file, node, tileset)) {
            return false;
        }
        AddTileset(static_cast<uint32_t>(nFirstGid), std::move(tileset));
    }
    return ReadTmxLayers(file, map, 0) && CheckHasTileLayer(file.name, CPlace(file, map));
}

bool CMapReader::ReadTmxTileset(const XmlFile& file, const pugi::xml_node& node,
                                TilesetKinds& tileset) {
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
        !CheckTileSize(file.name, CPlace(file, node), nTileWidth, nTileHeight) ||
        !XmlInt(file, node, "tilecount", nCount, bCount) ||
        !XmlInt(file, node, "columns", nColumns, bColumns) ||
        !XmlInt(file, node, "margin", nMargin, bPresent) ||
        !XmlInt(file, node, "spacing", nSpacing, bPresent)) {
        return false;
    }
    tileset.nTileCount = static_cast<uint32_t>(std::clamp<int64_t>(nCount, 0, UINT32_MAX));
    tileset.nColumns = static_cast<uint32_t>(std::clamp<int64_t>(nColumns, 0, UINT32_MAX));
    int64_t nImageWidth = 0;
    int64_t nImageHeight = 0;
    if (const pugi::xml_node image = Child(node, "image"); image) {
        if (!XmlInt(file, image, "width", nImageWidth, bPresent) ||
            !XmlInt(file, image, "height", nImageHeight, bPresent)) {
            return false;
        }
    }
    for (pugi::xml_node tile = node.first_child(); tile; tile = tile.next_sibling()) {
        ++m_nSteps;
        if (!NameIs(tile.name(), "tile")) {
            continue;
        }
        // The tile's id is looked up once, at its first kind, whatever else the tile holds.
        std::optional<int64_t> id;
        for (pugi::xml_node property = Child(tile, "properties").first_child(); property;
             property = property.next_sibling()) {
            ++m_nSteps;
            if (!NameIs(property.name(), "property")) {
                continue;
            }
            // Its name and value in one pass over its attributes, the first of each counting; a
            // property named otherwise is left at its name.
            bool bKind = false;
            bool bNamed = false;
            pugi::xml_attribute value;
            for (pugi::xml_attribute attribute = property.first_attribute(); attribute;
                 attribute = attribute.next_attribute()) {
                ++m_nSteps;
                const char* attributeName = attribute.name();
                if (!bNamed && NameIs(attributeName, "name")) {
                    bNamed = true;
                    bKind = NameIs(attribute.value(), "kind");
                    if (!bKind) {
                        break;
                    }
                } else if (!value && NameIs(attributeName, "value")) {
                    value = attribute;
                }
            }
            if (!bKind) {
                continue;
            }
            if (!id) {
                int64_t nId = 0;
                if (!XmlRequired(file, tile, "id", nId)) {
                    return false;
                }
                id = nId;
            }
            std::string message;
            if (!AddKind(tileset, *id, value.empty() ? property.child_value() : value.value(),
                         message)) {
                return Fail(file.name, CPlace(file, property), message);
            }
        }
    }
    CompleteTileset(tileset, bCount, bColumns, nImageWidth, nImageHeight, nMargin, nSpacing);
    return true;
}

bool CMapReader::ReadTmxLayers(const XmlFile& file, const pugi::xml_node& parent, int32_t nDepth) {
    if (nDepth > TILED_MAX_DEPTH) {
        return Fail(file.name, CPlace(file, parent), TEXT_TILED_TOO_DEEP);
    }
    for (const pugi::xml_node& node : parent.children()) {
        ++m_nSteps;
        const std::string_view kind = node.name();
        if (kind == "layer" || kind == "group" || kind == "objectgroup" || kind == "imagelayer") {
            SawLayer(kind, Attribute(node, "name").value());
        }
        if (kind == "layer") {
            if (!ReadTmxTileLayer(file, node)) {
                return false;
            }
        } else if (kind == "group") {
            if (!ReadTmxLayers(file, node, nDepth + 1)) {
                return false;
            }
        } else if (kind == "objectgroup") {
            if (const pugi::xml_node object = Child(node, "object"); object) {
                return Fail(file.name, CPlace(file, object), TEXT_TILED_OBJECTS);
            }
        } else if (kind == "imagelayer") {
            if (*Attribute(Child(node, "image"), "source").value() != '\0') {
                return Fail(file.name, CPlace(file, node), TEXT_TILED_IMAGE_LAYER);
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
    const pugi::xml_node data = Child(layer, "data");
    if (const pugi::xml_node chunk = Child(data, "chunk"); chunk) {
        return Fail(file.name, CPlace(file, chunk), TEXT_TILED_INFINITE);
    }
    if (!CheckLayerSize(file.name, CPlace(file, layer), nWidth, nHeight)) {
        return false;
    }
    if (!data) {
        return Fail(file.name, CPlace(file, layer), Printf(TEXT_TILED_MISSING, "data"));
    }
    const std::string encoding = Attribute(data, "encoding").value();
    const std::string compression = Attribute(data, "compression").value();
    // Encoded data is one piece of text (or CDATA); an element or another piece beside it is
    // refused where it starts, so nothing in the data is passed over unread. (pugixml keeps no
    // comments or white space alone, so those may stand around the text.)
    const pugi::xml_node text = data.first_child();
    if (!encoding.empty()) {
        for (pugi::xml_node node = text; node; node = node.next_sibling()) {
            ++m_nSteps;
            if (node != text ||
                (node.type() != pugi::node_pcdata && node.type() != pugi::node_cdata)) {
                return Fail(file.name, CPlace(file, node), TEXT_TILED_DATA_CONTENT);
            }
        }
    }
    LayerGids gids{};
    std::string reason;
    if (encoding == "csv" || encoding.empty()) {
        if (!compression.empty()) {
            return Fail(file.name, CPlace(file, data), TEXT_TILED_COMPRESSED_PLAIN);
        }
        if (encoding == "csv") {
            int32_t nLine = 0;
            if (!ParseLayerCsv(text.value(), gids, nLine, reason)) {
                // The text starts on the data element's line; the offset counts its own newlines.
                const int64_t nStart =
                    file.LineNumber(text ? text.offset_debug() : data.offset_debug());
                return Fail(file.name, nStart > 0 ? std::to_string(nStart + nLine) : "", reason);
            }
        } else {
            // Tiled's oldest layout: one <tile gid="…"/> element a cell.
            size_t n = 0;
            for (const pugi::xml_node& tile : data.children("tile")) {
                ++m_nSteps;
                if (n == gids.size()) {
                    return Fail(file.name, CPlace(file, tile), TEXT_TILED_TOO_MANY_CELLS);
                }
                int64_t gid = 0;
                bool bPresent = false;
                if (!XmlInt(file, tile, "gid", gid, bPresent)) {
                    return false;
                }
                if (gid < 0 || gid > UINT32_MAX) {
                    return Fail(file.name, CPlace(file, tile), TEXT_TILED_CSV_TOO_BIG);
                }
                gids[n++] = static_cast<uint32_t>(gid);
            }
            if (n != gids.size()) {
                return Fail(file.name, CPlace(file, data), TEXT_TILED_TOO_FEW_CELLS);
            }
        }
    } else if (encoding == "base64") {
        LayerCompression method = LayerCompression::None;
        if (!CompressionOf(file.name, CPlace(file, data), compression, method) ||
            !DecodeBase64Layer(file.name, CPlace(file, data), text.value(), method, gids)) {
            return false;
        }
    } else {
        return Fail(file.name, CPlace(file, data),
                    Printf(TEXT_TILED_UNKNOWN_ENCODING, encoding.c_str()));
    }
    return AddLayer(gids, file.name, CPlace(file, data));
}

// ---- JSON

// Builds the document from nlohmann's SAX events. nlohmann's own parse with a callback, the one
// way it offers to stop at a depth, looks through the whole parent at the end of every object for
// a value to discard, so a list of n objects took n² steps; this builder does a fixed amount of
// work an event, and stops the parse at the first object or array past TILED_MAX_DEPTH, before
// anything deeper is built.
class CJsonBuilder final : public nlohmann::json_sax<Json> {
  public:
    explicit CJsonBuilder(uint64_t& nSteps) : m_nSteps(nSteps) {}

    bool null() override { return Add(nullptr) != nullptr; }
    bool boolean(bool value) override { return Add(value) != nullptr; }
    bool number_integer(number_integer_t value) override { return Add(value) != nullptr; }
    bool number_unsigned(number_unsigned_t value) override { return Add(value) != nullptr; }
    bool number_float(number_float_t value, const string_t&) override {
        return Add(value) != nullptr;
    }
    bool string(string_t& value) override { return Add(std::move(value)) != nullptr; }
    bool binary(binary_t& value) override { return Add(Json::binary(std::move(value))) != nullptr; }
    bool start_object(size_t) override { return Open(Json::object()); }
    bool key(string_t& value) override {
        ++m_nSteps;
        m_key = std::move(value);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(size_t) override { return Open(Json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(size_t, const std::string&,
                     const nlohmann::detail::exception& exception) override {
        m_error = exception.what();
        return false;
    }

    Json& Root() { return m_root; }
    bool TooDeep() const { return m_bTooDeep; }
    const std::string& Error() const { return m_error; }

  private:
    // Puts a value where the parse is: the root, the end of the open list, or the open object's
    // member under the last key. Pointers to the open containers stay valid, since each is a
    // value of the one above it, which takes no new values while it is open.
    Json* Add(Json&& value) {
        ++m_nSteps;
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.get_ref<Json::array_t&>().push_back(std::move(value));
            return &parent.get_ref<Json::array_t&>().back();
        }
        Json& member = parent.get_ref<Json::object_t&>()[m_key];
        member = std::move(value);
        return &member;
    }
    bool Open(Json&& container) {
        if (std::ssize(m_open) >= TILED_MAX_DEPTH) {
            m_bTooDeep = true;
            return false;
        }
        m_open.push_back(Add(std::move(container)));
        return true;
    }
    bool Close() {
        m_open.pop_back();
        return true;
    }

    uint64_t& m_nSteps;
    Json m_root;
    std::vector<Json*> m_open;
    std::string m_key;
    bool m_bTooDeep = false;
    std::string m_error;
};

bool CMapReader::ParseJson(const std::vector<uint8_t>& bytes, const std::string& name,
                           Json& document) {
    CJsonBuilder builder(m_nSteps);
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder)) {
        if (builder.TooDeep()) {
            return Fail(name, "", TEXT_TILED_TOO_DEEP);
        }
        // A syntax error, or a number too large for a double. nlohmann's message carries the line
        // and column itself.
        std::string message = builder.Error();
        if (const size_t at = message.find("] "); at != std::string::npos) {
            message.erase(0, at + 2);  // drop "[json.exception.parse_error.101] "
        }
        return Fail(name, "", Printf(TEXT_TILED_NOT_JSON, message.c_str()));
    }
    // nlohmann's input ends at a NUL byte as at the end of the buffer, so a document followed by
    // one and anything at all reads as whole. No NUL belongs in JSON (in a string it is written
    // \u0000), so the first one, after a document that parsed, is where the bytes after it begin.
    if (const void* nul = std::memchr(bytes.data(), 0, bytes.size()); nul != nullptr) {
        const auto end = bytes.begin() + (static_cast<const uint8_t*>(nul) - bytes.data());
        const auto lineStart = std::find(std::make_reverse_iterator(end), bytes.rend(), '\n');
        const long long nLine = std::count(bytes.begin(), end, '\n') + 1;
        const long long nColumn = std::distance(lineStart.base(), end) + 1;
        return Fail(name, "", Printf(TEXT_TILED_AFTER_JSON, nLine, nColumn));
    }
    document = std::move(builder.Root());
    return true;
}

const Json* CMapReader::Member(const Json& object, const char* key) {
    ++m_nSteps;
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string Path(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
}

std::string Path(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// How Tiled reads a JSON map's "infinite": as Qt's QVariant::toInt on the value Qt's JSON gives,
// so true, a number that rounds to anything but 0 in 32 bits, or a string of such a whole number
// ("1", " 2 ") mean infinite; false, null, "true", lists and objects do not. A number that does
// not round to 64 bits at all counts as infinite, since nothing sensible is meant by it.
bool TiledTakesAsTrue(const Json* value) {
    if (value == nullptr) {
        return false;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_string()) {
        return QtToInt(value->get_ref<const std::string&>()) != 0;
    }
    if (value->is_number()) {
        // Qt's JSON holds every number as a double, and toInt rounds it half up (qRound64).
        const double rounded = std::floor(value->get<double>() + 0.5);
        if (!(std::fabs(rounded) < 9.2e18)) {
            return true;
        }
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(rounded))) != 0;
    }
    return false;
}

bool CMapReader::JsonInt(const std::string& file, const Json& object, const std::string& path,
                         const char* key, int64_t& value, bool& bPresent) {
    const Json* member = Member(object, key);
    bPresent = member != nullptr;
    if (!bPresent) {
        return true;
    }
    if (member->is_number_unsigned()) {
        value =
            static_cast<int64_t>(std::min<uint64_t>(member->get<uint64_t>(), uint64_t{INT64_MAX}));
        return true;
    }
    if (member->is_number_integer()) {
        value = member->get<int64_t>();
        return true;
    }
    return Fail(file, Path(path, key),
                Printf(TEXT_TILED_NOT_AN_INTEGER, key, member->dump().c_str()));
}

bool CMapReader::JsonRequired(const std::string& file, const Json& object, const std::string& path,
                              const char* key, int64_t& value) {
    bool bPresent = false;
    if (!JsonInt(file, object, path, key, value, bPresent)) {
        return false;
    }
    return bPresent || Fail(file, path, Printf(TEXT_TILED_MISSING, key));
}

std::string CMapReader::JsonString(const Json& object, const char* key) {
    const Json* member = Member(object, key);
    return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

bool CMapReader::ReadJson(const std::vector<uint8_t>& bytes, const std::string& name) {
    Json document;
    if (!ParseJson(bytes, name, document)) {
        return false;
    }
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
    const bool bInfinite = TiledTakesAsTrue(Member(map, "infinite"));
    if (!JsonRequired(file, map, "", "width", nWidth) ||
        !JsonRequired(file, map, "", "height", nHeight) ||
        !JsonRequired(file, map, "", "tilewidth", nTileWidth) ||
        !JsonRequired(file, map, "", "tileheight", nTileHeight) ||
        !CheckMapHeader(file, "", JsonString(map, "orientation"), bInfinite, nWidth, nHeight,
                        nTileWidth, nTileHeight)) {
        return false;
    }
    if (const Json* tilesets = Member(map, "tilesets"); tilesets != nullptr) {
        if (!tilesets->is_array()) {
            return Fail(file, "tilesets", TEXT_TILED_NOT_AN_ARRAY);
        }
        for (size_t i = 0; i < tilesets->size(); ++i) {
            ++m_nSteps;
            const Json& tileset = (*tilesets)[i];
            const std::string path = Path("tilesets", i);
            int64_t nFirstGid = 0;
            if (!JsonRequired(file, tileset, path, "firstgid", nFirstGid) ||
                !CheckFirstGid(file, Path(path, "firstgid"), nFirstGid)) {
                return false;
            }
            if (Member(tileset, "source") != nullptr) {
                if (!ReadExternalTileset(file, path, JsonString(tileset, "source"),
                                         static_cast<uint32_t>(nFirstGid))) {
                    return false;
                }
                continue;
            }
            TilesetKinds kinds;
            if (!ReadJsonTileset(file, tileset, path, kinds)) {
                return false;
            }
            AddTileset(static_cast<uint32_t>(nFirstGid), std::move(kinds));
        }
    }
    const Json* layers = Member(map, "layers");
    return (layers == nullptr || ReadJsonLayers(file, *layers, "layers", 0)) &&
           CheckHasTileLayer(file, layers != nullptr ? "layers" : "");
}

bool CMapReader::ReadJsonTileset(const std::string& file, const Json& tileset,
                                 const std::string& path, TilesetKinds& kinds) {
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
    kinds.nTileCount = static_cast<uint32_t>(std::clamp<int64_t>(nCount, 0, UINT32_MAX));
    kinds.nColumns = static_cast<uint32_t>(std::clamp<int64_t>(nColumns, 0, UINT32_MAX));
    if (const Json* tiles = Member(tileset, "tiles"); tiles != nullptr && tiles->is_array()) {
        for (size_t i = 0; i < tiles->size(); ++i) {
            ++m_nSteps;
            const Json& tile = (*tiles)[i];
            const Json* properties = Member(tile, "properties");
            if (properties == nullptr) {
                continue;
            }
            // Places are made only for a message: a tileset may hold very many tiles.
            auto propertiesPath = [&] { return Path(Path(Path(path, "tiles"), i), "properties"); };
            int64_t nId = 0;
            if (const Json* id = Member(tile, "id"); id != nullptr && id->is_number_integer()) {
                nId = id->is_number_unsigned()
                          ? static_cast<int64_t>(std::min<uint64_t>(id->get<uint64_t>(), INT64_MAX))
                          : id->get<int64_t>();
            } else if (!JsonRequired(file, tile, Path(Path(path, "tiles"), i), "id", nId)) {
                return false;
            }
            std::string message;
            // Tiled 1.2 and later write a list of {name, type, value}; older ones an object.
            if (properties->is_array()) {
                for (size_t j = 0; j < properties->size(); ++j) {
                    ++m_nSteps;
                    const Json& property = (*properties)[j];
                    const Json* name = Member(property, "name");
                    if (name == nullptr || !name->is_string() ||
                        name->get_ref<const std::string&>() != "kind") {
                        continue;
                    }
                    const Json* value = Member(property, "value");
                    const std::string text = value == nullptr     ? std::string()
                                             : value->is_string() ? value->get<std::string>()
                                                                  : value->dump();
                    if (!AddKind(kinds, nId, text, message)) {
                        return Fail(file, Path(Path(propertiesPath(), j), "value"), message);
                    }
                }
            } else if (const Json* value = Member(*properties, "kind"); value != nullptr) {
                const std::string text =
                    value->is_string() ? value->get<std::string>() : value->dump();
                if (!AddKind(kinds, nId, text, message)) {
                    return Fail(file, Path(propertiesPath(), "kind"), message);
                }
            }
        }
    }
    // Tiled 1.1 and older keep the tiles' properties apart, by id: {"3": {"kind": "C"}}. Tiled
    // still reads them so, the id by Qt's toInt.
    if (const Json* old = Member(tileset, "tileproperties"); old != nullptr && old->is_object()) {
        for (const auto& [key, properties] : old->items()) {
            ++m_nSteps;
            const Json* value = Member(properties, "kind");
            if (value == nullptr) {
                continue;
            }
            const std::string text = value->is_string() ? value->get<std::string>() : value->dump();
            std::string message;
            if (!AddKind(kinds, QtToInt(key), text, message)) {
                return Fail(file, Path(Path(Path(path, "tileproperties"), key.c_str()), "kind"),
                            message);
            }
        }
    }
    CompleteTileset(kinds, bCount, bColumns, nImageWidth, nImageHeight, nMargin, nSpacing);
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
        ++m_nSteps;
        const Json& layer = layers[i];
        // Made only where a layer needs its place: a map may hold many layers, deep in groups.
        auto layerPath = [&] { return Path(path, i); };
        const std::string type = JsonString(layer, "type");
        if (type == "tilelayer" || type == "group" || type == "objectgroup" ||
            type == "imagelayer") {
            const Json* name = Member(layer, "name");
            SawLayer(type, name != nullptr && name->is_string()
                               ? std::string_view(name->get_ref<const std::string&>())
                               : std::string_view());
        }
        if (type == "tilelayer") {
            if (!ReadJsonTileLayer(file, layer, layerPath())) {
                return false;
            }
        } else if (type == "group") {
            const Json* children = Member(layer, "layers");
            if (children != nullptr &&
                !ReadJsonLayers(file, *children, Path(layerPath(), "layers"), nDepth + 1)) {
                return false;
            }
        } else if (type == "objectgroup") {
            const Json* objects = Member(layer, "objects");
            if (objects != nullptr && objects->is_array() && !objects->empty()) {
                return Fail(file, Path(layerPath(), "objects"), TEXT_TILED_OBJECTS);
            }
        } else if (type == "imagelayer") {
            if (!JsonString(layer, "image").empty()) {
                return Fail(file, Path(layerPath(), "image"), TEXT_TILED_IMAGE_LAYER);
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
        if (!data->is_string()) {
            return Fail(file, dataPath, TEXT_TILED_BAD_BASE64);
        }
        if (!DecodeBase64Layer(file, dataPath, data->get_ref<const std::string&>(), method, gids)) {
            return false;
        }
    } else if (encoding == "csv" || encoding.empty()) {
        if (!compression.empty()) {
            return Fail(file, Path(path, "compression"), TEXT_TILED_COMPRESSED_PLAIN);
        }
        if (!data->is_array()) {
            return Fail(file, dataPath, TEXT_TILED_NOT_AN_ARRAY);
        }
        if (data->size() != gids.size()) {
            return Fail(
                file, dataPath,
                data->size() > gids.size() ? TEXT_TILED_TOO_MANY_CELLS : TEXT_TILED_TOO_FEW_CELLS);
        }
        for (size_t i = 0; i < gids.size(); ++i) {
            ++m_nSteps;
            const Json& value = (*data)[i];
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
    const std::string end = LowerEnding(path);
    if (end.ends_with(".tmx") || end.ends_with(".tsx")) {
        return TiledFormat::Tmx;
    }
    if (end.ends_with(".tmj") || end.ends_with(".tsj") || end.ends_with(".json")) {
        return TiledFormat::Json;
    }
    return TiledFormat::None;
}

bool IsTiledTilesetPath(const std::string& path) {
    const std::string end = LowerEnding(path);
    return end.ends_with(".tsx") || end.ends_with(".tsj");
}

std::string FormatTiledError(const TiledError& error) {
    return error.file + (error.place.empty() ? "" : ":" + error.place) +
           ": error: " + error.message + "\n";
}

bool ReadTiledMap(const std::vector<uint8_t>& bytes, const std::string& name, TiledFormat format,
                  const TilesetLoader& loader, Field& field, TiledError& error, uint64_t* pSteps) {
    CMapReader reader(loader, error);
    try {
        const bool bRead = reader.Charge(name, "", bytes.size()) &&
                           (format == TiledFormat::Json ? reader.ReadJson(bytes, name)
                                                        : reader.ReadTmx(bytes, name));
        if (pSteps != nullptr) {
            *pSteps = reader.Steps();
        }
        return bRead && reader.Finish(field);
    } catch (const std::bad_alloc&) {
        error = {name, "", TEXT_OUT_OF_MEMORY};
    } catch (const std::exception& exception) {
        error = {name, "", exception.what()};
    }
    return false;
}
