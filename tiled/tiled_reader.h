#pragma once
// What the TMX and the JSON reader share: a place for a message, a tileset's kinds, and the import
// both fill (its bound on the bytes read and decoded, its tilesets, its one tile layer), with the
// checks that are the same in both formats. Private to the Tiled library; tiled_map.h is its face.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tiled_layer_data.h"
#include "tiled_map.h"

namespace tiled_read {

// A file whose lines are counted only when a message needs one (an XML file's: a JSON place is a
// path).
class CLines {
  public:
    CLines() = default;
    CLines(const CLines&) = delete;
    CLines& operator=(const CLines&) = delete;
    virtual ~CLines() = default;
    // The line (from 1) that holds the byte at offset, as text; empty for no offset.
    virtual std::string Line(ptrdiff_t offset) const = 0;
};

// Where something is for a message: a JSON path as it stands, or a place in an XML file whose line
// is counted only when the message is made.
class CPlace {
  public:
    CPlace(std::string text) : m_text(std::move(text)) {}  // NOLINT: a path is a place
    CPlace(const char* text) : m_text(text) {}             // NOLINT: so is a literal one
    CPlace(const CLines& lines, ptrdiff_t nOffset) : m_pLines(&lines), m_nOffset(nOffset) {}
    std::string Text() const { return m_pLines != nullptr ? m_pLines->Line(m_nOffset) : m_text; }

  private:
    std::string m_text;
    const CLines* m_pLines = nullptr;
    ptrdiff_t m_nOffset = -1;
};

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
int64_t QtToInt(std::string_view text);

// Sizes a tileset may leave out, worked out from its image.
void CompleteTileset(TilesetKinds& tileset, bool bCountGiven, bool bColumnsGiven,
                     int64_t nImageWidth, int64_t nImageHeight, int64_t nMargin, int64_t nSpacing);

// Whether a message may show bytes of the file it is about. The map's own may be quoted: the
// user named that file. A tileset file's, reached through a path the map holds, never are: that
// path may lead to a file the user could not read (another user's link to a secret of root's,
// say), so its messages give its name, the place and our own words alone.
enum class Shown { FileBytes, PlaceOnly };

// A tile's kind by its property's value; false with the message when the value or the id is
// wrong. The place of a kind is made only when it is wrong: a tileset may hold very many.
bool AddKind(TilesetKinds& tileset, int64_t nId, std::string_view value, Shown shown,
             std::string& message);

// The one tile layer with tiles, and where it was.
struct FoundLayer {
    LayerGids gids{};
    std::string file;
    CPlace place;
};

// One import: a map and the tileset files it names, read by the reader of the map's format.
class CTiledImport {
  public:
    CTiledImport(const TilesetLoader& loader, TiledError& error)
        : m_loader(loader), m_error(error) {}

    bool Fail(const std::string& file, const CPlace& place, const std::string& message) {
        m_error = {file, place.Text(), message};
        return false;
    }

    // Counts n more bytes read or decoded against the import's bound.
    bool Charge(const std::string& file, const CPlace& place, size_t n);
    // Counts n more bytes that a parsed document holds against TILED_MAX_HELD_BYTES, and what is
    // left of that bound.
    bool Hold(const std::string& file, const CPlace& place, size_t n);
    size_t HeldLeft() const { return TILED_MAX_HELD_BYTES - m_nHeld; }
    // The work done, counted in values, nodes and attributes visited, by both readers.
    uint64_t& StepCounter() { return m_nSteps; }
    uint64_t Steps() const { return m_nSteps; }
    // The map file's lines, kept to the end of the import: the layer's place is counted only if a
    // message names it.
    void KeepMapLines(std::unique_ptr<const CLines> pLines) { m_pMapLines = std::move(pLines); }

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
    // A tileset file that a map names, read once in an import in whichever format it is written.
    bool ReadExternalTileset(const std::string& file, const CPlace& place,
                             const std::string& source, uint32_t nFirstGid);
    void AddTileset(uint32_t nFirstGid, TilesetKinds&& tileset);
    void SawLayer(std::string_view kind, std::string_view name);
    bool AddLayer(const LayerGids& gids, const std::string& file, const CPlace& place);
    bool CheckHasTileLayer(const std::string& file, const CPlace& place);
    // The field from the one tile layer and the tilesets, or a refusal of a tile no tileset holds.
    bool Finish(Field& field);

  private:
    const TilesetLoader& m_loader;
    TiledError& m_error;
    std::vector<PlacedTileset> m_tilesets;
    // Tileset files already read in this import, by the file the kernel opened.
    std::map<TiledFileId, std::shared_ptr<const TilesetKinds>> m_files;
    std::unique_ptr<const CLines> m_pMapLines;
    std::optional<FoundLayer> m_layer;
    bool m_bTileLayer = false;
    // The layers seen, for the message when none is a tile layer: the first few, and a count.
    std::string m_layersSeen;
    size_t m_nLayersSeen = 0;
    size_t m_nCharged = 0;
    size_t m_nHeld = 0;
    uint64_t m_nSteps = 0;
};

// The '<' and '=' bytes of an XML file, which bound the tree pugixml makes of it.
struct XmlMarks {
    size_t nOpen = 0;
    size_t nEquals = 0;
};
// bWide: with AVX2, which only a processor that has it may be asked for (XmlMarksWideAvailable);
// otherwise the portable loop. Both count the same.
XmlMarks CountXmlMarks(const uint8_t* data, size_t n, bool bWide);
bool XmlMarksWideAvailable();

// The readers of the two formats: a whole map, and a tileset file of its own.
bool ReadTmxFile(CTiledImport& import, const std::vector<uint8_t>& bytes, const std::string& name);
bool ReadTmxTilesetFile(CTiledImport& import, const std::vector<uint8_t>& bytes,
                        const std::string& name, TilesetKinds& tileset);
bool ReadJsonFile(CTiledImport& import, const std::vector<uint8_t>& bytes, const std::string& name);
bool ReadJsonTilesetFile(CTiledImport& import, const std::vector<uint8_t>& bytes,
                         const std::string& name, TilesetKinds& tileset);

}  // namespace tiled_read
