// Reading a Tiled map into a level: what the TMX reader (tiled_read_tmx.cpp) and the JSON reader
// (tiled_read_json.cpp) share, and the entry that runs the one the map's format needs. XML through
// pugixml, JSON through nlohmann-json; both are caught at this file's edge, so nothing they might
// throw leaves it.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "shared_texts.h"
#include "text_format.h"
#include "tiled_reader.h"
#include "tiled_texts.h"

namespace {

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

}  // namespace

namespace tiled_read {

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

bool AddKind(TilesetKinds& tileset, int64_t nId, std::string_view value, Shown shown,
             std::string& message) {
    uint8_t kind = 0;
    if (!KindOfChar(value, kind)) {
        message = shown == Shown::FileBytes
                      ? Printf(TEXT_TILED_BAD_KIND, std::string(value).c_str())
                      : std::string(TEXT_TILED_BAD_KIND_UNSHOWN);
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

bool CTiledImport::Charge(const std::string& file, const CPlace& place, size_t n) {
    if (n > TILED_MAX_IMPORT_BYTES - m_nCharged) {
        return Fail(file, place, TEXT_TILED_IMPORT_TOO_LARGE);
    }
    m_nCharged += n;
    return true;
}

bool CTiledImport::Hold(const std::string& file, const CPlace& place, size_t n) {
    if (n > TILED_MAX_HELD_BYTES - m_nHeld) {
        return Fail(file, place, TEXT_TILED_HELD_TOO_LARGE);
    }
    m_nHeld += n;
    return true;
}

bool CTiledImport::CheckMapHeader(const std::string& file, const CPlace& place,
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

bool CTiledImport::CheckFirstGid(const std::string& file, const CPlace& place, int64_t nFirstGid) {
    if (nFirstGid < 1 || nFirstGid > INT32_MAX) {
        return Fail(file, place,
                    Printf(TEXT_TILED_BAD_FIRST_GID, static_cast<long long>(nFirstGid)));
    }
    return true;
}

bool CTiledImport::CheckTileSize(const std::string& file, const CPlace& place, int64_t nWidth,
                                 int64_t nHeight) {
    if (nWidth != TILED_TILE_SIZE || nHeight != TILED_TILE_SIZE) {
        return Fail(file, place,
                    Printf(TEXT_TILED_TILESET_TILE_SIZE, static_cast<long long>(nWidth),
                           static_cast<long long>(nHeight)));
    }
    return true;
}

bool CTiledImport::CheckLayerSize(const std::string& file, const CPlace& place, int64_t nWidth,
                                  int64_t nHeight) {
    if (nWidth != FIELD_COLS || nHeight != FIELD_ROWS) {
        return Fail(file, place,
                    Printf(TEXT_TILED_LAYER_SIZE, static_cast<long long>(nWidth),
                           static_cast<long long>(nHeight)));
    }
    return true;
}

// The method a layer's "compression" names; none for an empty name.
bool CTiledImport::CompressionOf(const std::string& file, const CPlace& place,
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

bool CTiledImport::DecodeBase64Layer(const std::string& file, const CPlace& place,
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
void CTiledImport::SawLayer(std::string_view kind, std::string_view name) {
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
bool CTiledImport::CheckHasTileLayer(const std::string& file, const CPlace& place) {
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

bool CTiledImport::AddLayer(const LayerGids& gids, const std::string& file, const CPlace& place) {
    m_bTileLayer = true;
    for (size_t i = 0; i < gids.size(); ++i) {
        if ((gids[i] & GID_TRANSFORM_BITS) != 0) {
            return Fail(file, place,
                        Printf(TEXT_TILED_TRANSFORMED, static_cast<int>(i % FIELD_COLS),
                               static_cast<int>(i / FIELD_COLS)));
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

void CTiledImport::AddTileset(uint32_t nFirstGid, TilesetKinds&& tileset) {
    m_tilesets.push_back({nFirstGid, std::make_shared<const TilesetKinds>(std::move(tileset))});
}

bool CTiledImport::ReadExternalTileset(const std::string& file, const CPlace& place,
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
    const bool bRead = TiledFormatOfPath(source) == TiledFormat::Json
                           ? ReadJsonTilesetFile(*this, bytes, name, tileset)
                           : ReadTmxTilesetFile(*this, bytes, name, tileset);
    if (!bRead) {
        return false;
    }
    AddTileset(nFirstGid, std::move(tileset));
    m_files.emplace(loaded.id, m_tilesets.back().pKinds);
    return true;
}

bool CTiledImport::Finish(Field& field) {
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
                            Printf(TEXT_TILED_NO_KIND, gid, static_cast<int>(i % FIELD_COLS),
                                   static_cast<int>(i / FIELD_COLS)));
            }
            result[i / FIELD_COLS][i % FIELD_COLS] = kind;
        }
    }
    field = result;
    return true;
}
}  // namespace tiled_read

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
    tiled_read::CTiledImport reader(loader, error);
    try {
        const bool bRead =
            reader.Charge(name, "", bytes.size()) &&
            (format == TiledFormat::Json ? tiled_read::ReadJsonFile(reader, bytes, name)
                                         : tiled_read::ReadTmxFile(reader, bytes, name));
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