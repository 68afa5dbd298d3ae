// Reading a TMX map, or a TSX tileset, through pugixml for the import (tiled_reader.h).

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text_format.h"
#include "tiled_reader.h"
#include "tiled_texts.h"

namespace tiled_read {

namespace {

// Both bytes counted in one pass, in blocks of 128 bytes with a byte-wide count each, a loop the
// compiler turns into 16-byte vector instructions: std::count took half as long again as
// pugixml's parse.
XmlMarks CountPortable(const uint8_t* data, size_t n) {
    constexpr size_t BLOCK = 128;
    XmlMarks marks;
    size_t i = 0;
    for (; i + BLOCK <= n; i += BLOCK) {
        uint8_t nBlockOpen = 0;
        uint8_t nBlockEquals = 0;
        for (size_t j = 0; j < BLOCK; ++j) {
            nBlockOpen = static_cast<uint8_t>(nBlockOpen + (data[i + j] == '<' ? 1 : 0));
            nBlockEquals = static_cast<uint8_t>(nBlockEquals + (data[i + j] == '=' ? 1 : 0));
        }
        marks.nOpen += nBlockOpen;
        marks.nEquals += nBlockEquals;
    }
    marks.nOpen += static_cast<size_t>(std::count(data + i, data + n, '<'));
    marks.nEquals += static_cast<size_t>(std::count(data + i, data + n, '='));
    return marks;
}

#if defined(__x86_64__)
// The 32 byte lanes of counts added up: each eight into a 64-bit lane, then the four of those.
__attribute__((target("avx2"))) size_t SumLanes(__m256i counts) {
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    const __m128i pair =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<size_t>(_mm_cvtsi128_si64(pair)) +
           static_cast<size_t>(_mm_extract_epi64(pair, 1));
}

// The same with AVX2, 32 bytes at a time, a third of the time of the loop above on a large map
// (bench_tiled_import): a byte lane of a counter gains at most one a vector, two a round, so it
// holds at most 254 after 127 rounds, when its lanes are summed.
__attribute__((target("avx2"))) XmlMarks CountAvx2(const uint8_t* data, size_t n) {
    constexpr size_t STEP = 64;     // two vectors a round
    constexpr size_t ROUNDS = 127;  // two adds a round to each counter: at most 254 a lane
    const __m256i open = _mm256_set1_epi8('<');
    const __m256i equals = _mm256_set1_epi8('=');
    const __m256i zero = _mm256_setzero_si256();
    XmlMarks marks;
    size_t i = 0;
    while (i + STEP <= n) {
        const size_t nRounds = std::min(ROUNDS, (n - i) / STEP);
        __m256i nOpen = zero;
        __m256i nEquals = zero;
        for (size_t r = 0; r < nRounds; ++r, i += STEP) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): an unaligned load
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
            const __m256i high =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
            // A match is all ones, -1: subtracting it counts one.
            nOpen = _mm256_sub_epi8(nOpen, _mm256_cmpeq_epi8(low, open));
            nEquals = _mm256_sub_epi8(nEquals, _mm256_cmpeq_epi8(low, equals));
            nOpen = _mm256_sub_epi8(nOpen, _mm256_cmpeq_epi8(high, open));
            nEquals = _mm256_sub_epi8(nEquals, _mm256_cmpeq_epi8(high, equals));
        }
        marks.nOpen += SumLanes(nOpen);
        marks.nEquals += SumLanes(nEquals);
    }
    const XmlMarks tail = CountPortable(data + i, n - i);
    marks.nOpen += tail.nOpen;
    marks.nEquals += tail.nEquals;
    return marks;
}
#endif

}  // namespace

bool XmlMarksWideAvailable() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

XmlMarks CountXmlMarks(const uint8_t* data, size_t n, bool bWide) {
#if defined(__x86_64__)
    if (bWide) {
        return CountAvx2(data, n);
    }
#else
    (void)bWide;
#endif
    return CountPortable(data, n);
}

namespace {

// An XML file's bytes, with how many line ends come before each block of them: a place's
// line is then counted from the start of its block, not of the file, and the counts take a
// 32nd of the file's size whatever it holds. They are counted when a message first needs a line,
// so a file that reads without one is never counted at all.
struct XmlFile final : CLines {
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
    std::string Line(ptrdiff_t offset) const override {
        const int64_t nLine = LineNumber(offset);
        return nLine > 0 ? std::to_string(nLine) : std::string();
    }
};

CPlace Place(const XmlFile& file, ptrdiff_t nOffset) {
    return {file, nOffset};
}
CPlace Place(const XmlFile& file, const pugi::xml_node& node) {
    return {file, node.offset_debug()};
}

class CTmxReader {
  public:
    CTmxReader(CTiledImport& import, Shown shown)
        : m_import(import), m_nSteps(import.StepCounter()), m_shown(shown) {}

    bool ParseXml(const XmlFile& file, pugi::xml_document& document);
    bool ReadTmxMap(const XmlFile& file, const pugi::xml_node& map);
    bool ReadTmxTileset(const XmlFile& file, const pugi::xml_node& node, TilesetKinds& tileset);

  private:
    // pugixml's attribute() and child() by name, counted: each looks through its node once.
    pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* name);
    pugi::xml_node Child(const pugi::xml_node& node, const char* name);

    bool XmlInt(const XmlFile& file, const pugi::xml_node& node, const char* name, int64_t& value,
                bool& bPresent);
    bool XmlRequired(const XmlFile& file, const pugi::xml_node& node, const char* name,
                     int64_t& value);
    bool ReadTmxLayers(const XmlFile& file, const pugi::xml_node& parent, int32_t nDepth);
    bool ReadTmxTileLayer(const XmlFile& file, const pugi::xml_node& layer);

    bool NotAnInteger(const XmlFile& file, const pugi::xml_node& node, const char* name,
                      const pugi::xml_attribute& attribute);

    CTiledImport& m_import;
    uint64_t& m_nSteps;
    Shown m_shown;
};

// Whether a node's or attribute's name is want: inlined, as a call to strcmp for each of the
// many short names took more time than the parse.
inline bool NameIs(const char* name, const char* want) {
    while (*want != '\0' && *name == *want) {
        ++name;
        ++want;
    }
    return *name == *want;
}

// Every call into pugixml is a call into a shared library, and a walk makes several for each
// attribute or child it passes; the walks here save one of them. The name of an empty handle is
// "", which no attribute's name is (XML gives every attribute a name), so an attribute's name
// alone says where the list ends; only a child without a name (text) is asked whether it is one.
pugi::xml_attribute CTmxReader::Attribute(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_attribute attribute = node.first_attribute();;
         attribute = attribute.next_attribute()) {
        const char* attributeName = attribute.name();
        if (*attributeName == '\0') {
            return {};
        }
        ++m_nSteps;
        if (NameIs(attributeName, name)) {
            return attribute;
        }
    }
}

pugi::xml_node CTmxReader::Child(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_node child = node.first_child();; child = child.next_sibling()) {
        const char* childName = child.name();
        if (*childName == '\0' && !child) {
            return {};
        }
        ++m_nSteps;
        if (NameIs(childName, name)) {
            return child;
        }
    }
}

// What pugixml's tree of the file can take at most beside its copy of the bytes (which holds the
// names and texts, is the file's size and goes with the file), known before it is parsed: its
// fixed size for each node (64 bytes on 64-bit builds: a header and seven pointers) and attribute
// (40: a header and four). Every element and every other node but text starts at a '<', at most
// one text stands before each, and every attribute has its '=', so the counts of those two bytes
// bound the tree, whatever the file holds (CountXmlMarks).
size_t MostHeld(const std::vector<uint8_t>& bytes) {
    constexpr size_t NODE_BYTES = 8 * sizeof(void*);
    constexpr size_t ATTRIBUTE_BYTES = 5 * sizeof(void*);
    static const bool bWide = XmlMarksWideAvailable();
    const XmlMarks marks = CountXmlMarks(bytes.data(), bytes.size(), bWide);
    return NODE_BYTES * (2 * marks.nOpen + 2) + ATTRIBUTE_BYTES * marks.nEquals;
}

bool CTmxReader::ParseXml(const XmlFile& file, pugi::xml_document& document) {
    // Counted before anything is built: pugixml's parse cannot be stopped part way.
    if (!m_import.Hold(file.name, "", MostHeld(file.bytes))) {
        return false;
    }
    // parse_default has no DOCTYPE processing: pugixml never reads a DTD or an external entity and
    // expands only the five predefined entities and character references, so nothing in the
    // file can make the parse grow beyond the file itself.
    const pugi::xml_parse_result result = document.load_buffer(
        file.bytes.data(), file.bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        return m_import.Fail(file.name, Place(file, result.offset),
                             Printf(TEXT_TILED_NOT_XML, result.description()));
    }
    return true;
}

bool CTmxReader::XmlInt(const XmlFile& file, const pugi::xml_node& node, const char* name,
                        int64_t& value, bool& bPresent) {
    const pugi::xml_attribute attribute = Attribute(node, name);
    bPresent = !attribute.empty();
    if (!bPresent) {
        return true;
    }
    const std::string_view text = attribute.value();
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() > 12) {
        return NotAnInteger(file, node, name, attribute);
    }
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return NotAnInteger(file, node, name, attribute);
        }
        n = n * 10 + (text[i] - '0');
    }
    value = text[0] == '-' ? -n : n;
    return true;
}

bool CTmxReader::NotAnInteger(const XmlFile& file, const pugi::xml_node& node, const char* name,
                              const pugi::xml_attribute& attribute) {
    return m_import.Fail(file.name, Place(file, node),
                         m_shown == Shown::FileBytes
                             ? Printf(TEXT_TILED_NOT_AN_INTEGER, name, attribute.value())
                             : Printf(TEXT_TILED_NOT_AN_INTEGER_UNSHOWN, name));
}

bool CTmxReader::XmlRequired(const XmlFile& file, const pugi::xml_node& node, const char* name,
                             int64_t& value) {
    bool bPresent = false;
    if (!XmlInt(file, node, name, value, bPresent)) {
        return false;
    }
    return bPresent ||
           m_import.Fail(file.name, Place(file, node), Printf(TEXT_TILED_MISSING, name));
}

bool CTmxReader::ReadTmxMap(const XmlFile& file, const pugi::xml_node& map) {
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
        !m_import.CheckMapHeader(file.name, Place(file, map), Attribute(map, "orientation").value(),
                                 bInfinite, nWidth, nHeight, nTileWidth, nTileHeight)) {
        return false;
    }
    for (const pugi::xml_node& node : map.children("tileset")) {
        ++m_nSteps;
        int64_t nFirstGid = 0;
        if (!XmlRequired(file, node, "firstgid", nFirstGid) ||
            !m_import.CheckFirstGid(file.name, Place(file, node), nFirstGid)) {
            return false;
        }
        const pugi::xml_attribute source = Attribute(node, "source");
        if (!source.empty()) {
            if (!m_import.ReadExternalTileset(file.name, Place(file, node), source.value(),
                                              static_cast<uint32_t>(nFirstGid))) {
                return false;
            }
            continue;
        }
        TilesetKinds tileset;
        if (!ReadTmxTileset(file, node, tileset)) {
            return false;
        }
        m_import.AddTileset(static_cast<uint32_t>(nFirstGid), std::move(tileset));
    }
    return ReadTmxLayers(file, map, 0) && m_import.CheckHasTileLayer(file.name, Place(file, map));
}

bool CTmxReader::ReadTmxTileset(const XmlFile& file, const pugi::xml_node& node,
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
        !m_import.CheckTileSize(file.name, Place(file, node), nTileWidth, nTileHeight) ||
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
    for (pugi::xml_node tile = node.first_child();; tile = tile.next_sibling()) {
        const char* tileName = tile.name();
        if (*tileName == '\0' && !tile) {
            break;
        }
        ++m_nSteps;
        if (!NameIs(tileName, "tile")) {
            continue;
        }
        // The tile's id is looked up once, at its first kind, whatever else the tile holds.
        std::optional<int64_t> id;
        for (pugi::xml_node property = Child(tile, "properties").first_child();;
             property = property.next_sibling()) {
            const char* propertyName = property.name();
            if (*propertyName == '\0' && !property) {
                break;
            }
            ++m_nSteps;
            if (!NameIs(propertyName, "property")) {
                continue;
            }
            // Its name and value in one pass over its attributes, the first of each counting; a
            // property named otherwise is left at its name.
            bool bKind = false;
            bool bNamed = false;
            bool bValue = false;
            pugi::xml_attribute value;
            for (pugi::xml_attribute attribute = property.first_attribute();;
                 attribute = attribute.next_attribute()) {
                const char* attributeName = attribute.name();
                if (*attributeName == '\0') {
                    break;
                }
                ++m_nSteps;
                if (!bNamed && NameIs(attributeName, "name")) {
                    bNamed = true;
                    bKind = NameIs(attribute.value(), "kind");
                    if (!bKind) {
                        break;
                    }
                } else if (!bValue && NameIs(attributeName, "value")) {
                    bValue = true;
                    value = attribute;
                }
                if (bNamed && bValue) {
                    break;  // what comes after is neither's first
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
            if (!AddKind(tileset, *id, bValue ? value.value() : property.child_value(), m_shown,
                         message)) {
                return m_import.Fail(file.name, Place(file, property), message);
            }
        }
    }
    CompleteTileset(tileset, bCount, bColumns, nImageWidth, nImageHeight, nMargin, nSpacing);
    return true;
}

bool CTmxReader::ReadTmxLayers(const XmlFile& file, const pugi::xml_node& parent, int32_t nDepth) {
    if (nDepth > TILED_MAX_DEPTH) {
        return m_import.Fail(file.name, Place(file, parent), TEXT_TILED_TOO_DEEP);
    }
    for (const pugi::xml_node& node : parent.children()) {
        ++m_nSteps;
        const std::string_view kind = node.name();
        if (kind == "layer" || kind == "group" || kind == "objectgroup" || kind == "imagelayer") {
            m_import.SawLayer(kind, Attribute(node, "name").value());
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
                return m_import.Fail(file.name, Place(file, object), TEXT_TILED_OBJECTS);
            }
        } else if (kind == "imagelayer") {
            if (*Attribute(Child(node, "image"), "source").value() != '\0') {
                return m_import.Fail(file.name, Place(file, node), TEXT_TILED_IMAGE_LAYER);
            }
        }
    }
    return true;
}

bool CTmxReader::ReadTmxTileLayer(const XmlFile& file, const pugi::xml_node& layer) {
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    if (!XmlRequired(file, layer, "width", nWidth) ||
        !XmlRequired(file, layer, "height", nHeight)) {
        return false;
    }
    const pugi::xml_node data = Child(layer, "data");
    if (const pugi::xml_node chunk = Child(data, "chunk"); chunk) {
        return m_import.Fail(file.name, Place(file, chunk), TEXT_TILED_INFINITE);
    }
    if (!m_import.CheckLayerSize(file.name, Place(file, layer), nWidth, nHeight)) {
        return false;
    }
    if (!data) {
        return m_import.Fail(file.name, Place(file, layer), Printf(TEXT_TILED_MISSING, "data"));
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
                return m_import.Fail(file.name, Place(file, node), TEXT_TILED_DATA_CONTENT);
            }
        }
    }
    LayerGids gids{};
    std::string reason;
    if (encoding == "csv" || encoding.empty()) {
        if (!compression.empty()) {
            return m_import.Fail(file.name, Place(file, data), TEXT_TILED_COMPRESSED_PLAIN);
        }
        if (encoding == "csv") {
            int32_t nLine = 0;
            if (!ParseLayerCsv(text.value(), gids, nLine, reason)) {
                // The text starts on the data element's line; the offset counts its own newlines.
                const int64_t nStart =
                    file.LineNumber(text ? text.offset_debug() : data.offset_debug());
                return m_import.Fail(file.name, nStart > 0 ? std::to_string(nStart + nLine) : "",
                                     reason);
            }
        } else {
            // Tiled's oldest layout: one <tile gid="…"/> element a cell.
            size_t n = 0;
            for (const pugi::xml_node& tile : data.children("tile")) {
                ++m_nSteps;
                if (n == gids.size()) {
                    return m_import.Fail(file.name, Place(file, tile), TEXT_TILED_TOO_MANY_CELLS);
                }
                int64_t gid = 0;
                bool bPresent = false;
                if (!XmlInt(file, tile, "gid", gid, bPresent)) {
                    return false;
                }
                if (gid < 0 || gid > UINT32_MAX) {
                    return m_import.Fail(file.name, Place(file, tile), TEXT_TILED_CSV_TOO_BIG);
                }
                gids[n++] = static_cast<uint32_t>(gid);
            }
            if (n != gids.size()) {
                return m_import.Fail(file.name, Place(file, data), TEXT_TILED_TOO_FEW_CELLS);
            }
        }
    } else if (encoding == "base64") {
        LayerCompression method = LayerCompression::None;
        if (!m_import.CompressionOf(file.name, Place(file, data), compression, method) ||
            !m_import.DecodeBase64Layer(file.name, Place(file, data), text.value(), method, gids)) {
            return false;
        }
    } else {
        return m_import.Fail(file.name, Place(file, data),
                             Printf(TEXT_TILED_UNKNOWN_ENCODING, encoding.c_str()));
    }
    return m_import.AddLayer(gids, file.name, Place(file, data));
}

}  // namespace

bool ReadTmxFile(CTiledImport& import, const std::vector<uint8_t>& bytes, const std::string& name) {
    // Kept to the end of the import: the layer's place is counted only if a message names it.
    auto pFile = std::make_unique<XmlFile>(bytes, name);
    const XmlFile& file = *pFile;
    import.KeepMapLines(std::move(pFile));
    CTmxReader reader(import, Shown::FileBytes);
    pugi::xml_document document;
    if (!reader.ParseXml(file, document)) {
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "map") {
        return import.Fail(name, Place(file, root), TEXT_TILED_NOT_A_MAP);
    }
    return reader.ReadTmxMap(file, root);
}

bool ReadTmxTilesetFile(CTiledImport& import, const std::vector<uint8_t>& bytes,
                        const std::string& name, TilesetKinds& tileset) {
    const XmlFile tsx{bytes, name};
    CTmxReader reader(import, Shown::PlaceOnly);
    pugi::xml_document document;
    if (!reader.ParseXml(tsx, document)) {
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "tileset") {
        return import.Fail(name, Place(tsx, root), TEXT_TILED_NOT_A_TILESET);
    }
    return reader.ReadTmxTileset(tsx, root, tileset);
}

}  // namespace tiled_read
