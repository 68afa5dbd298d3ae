// Reading a Tiled JSON map, or a JSON tileset, through nlohmann-json for the import
// (tiled_reader.h).

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "text_format.h"
#include "tiled_reader.h"
#include "tiled_texts.h"

namespace tiled_read {

namespace {

using Json = nlohmann::json;

// What a value takes in nlohmann's tree, by where it stands, counted on the high side of what
// libstdc++ and malloc take: a list's slot with the room its vector keeps for growth and the old
// buffer while it moves; an object's member as a node of its std::map with the key beside it;
// a container's own map or vector; a string's text past the 15 bytes held in place.
constexpr size_t HELD_LIST_SLOT = 3 * sizeof(Json);
constexpr size_t HELD_MEMBER = 32 + sizeof(std::pair<const std::string, Json>) + 16;
constexpr size_t HELD_CONTAINER = sizeof(Json::object_t) + 16;
size_t HeldText(const std::string& text) {
    return text.size() > 15 ? text.size() + 1 + 16 : 0;
}

// Builds the document from nlohmann's SAX events. nlohmann's own parse with a callback, the one
// way it offers to stop at a depth, looks through the whole parent at the end of every object for
// a value to discard, so a list of n objects took n² steps; this builder does a fixed amount of
// work an event, and stops the parse at the first object or array past TILED_MAX_DEPTH, before
// anything deeper is built, and at the first value that would take the tree past nHeldLeft
// bytes, before it is built (a list of 2.8 million "{}" once took 316 MiB).
class CJsonBuilder final : public nlohmann::json_sax<Json> {
  public:
    CJsonBuilder(uint64_t& nSteps, size_t nHeldLeft) : m_nSteps(nSteps), m_nHeldLeft(nHeldLeft) {}

    bool null() override { return Add(nullptr) != nullptr; }
    bool boolean(bool value) override { return Add(value) != nullptr; }
    bool number_integer(number_integer_t value) override { return Add(value) != nullptr; }
    bool number_unsigned(number_unsigned_t value) override { return Add(value) != nullptr; }
    bool number_float(number_float_t value, const string_t&) override {
        return Add(value) != nullptr;
    }
    bool string(string_t& value) override {
        return Held(HeldText(value)) && Add(std::move(value)) != nullptr;
    }
    bool binary(binary_t& value) override { return Add(Json::binary(std::move(value))) != nullptr; }
    bool start_object(size_t) override { return Held(HELD_CONTAINER) && Open(Json::object()); }
    bool key(string_t& value) override {
        ++m_nSteps;
        m_key = std::move(value);
        return Held(HeldText(m_key));
    }
    bool end_object() override { return Close(); }
    bool start_array(size_t) override { return Held(HELD_CONTAINER) && Open(Json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(size_t, const std::string& lastToken,
                     const nlohmann::detail::exception& exception) override {
        m_error = exception.what();
        m_lastToken = lastToken;
        return false;
    }

    Json& Root() { return m_root; }
    bool TooDeep() const { return m_bTooDeep; }
    bool TooLarge() const { return m_bTooLarge; }
    // What the tree holds, as counted.
    size_t HeldBytes() const { return m_nHeld; }
    const std::string& Error() const { return m_error; }
    // The file's bytes that nlohmann's message quotes: the token it stopped in.
    const std::string& LastToken() const { return m_lastToken; }

  private:
    // Counts n more bytes of the tree; false, and the parse stops, past the bound.
    bool Held(size_t n) {
        if (n > m_nHeldLeft - m_nHeld) {
            m_bTooLarge = true;
            return false;
        }
        m_nHeld += n;
        return true;
    }
    // Puts a value where the parse is: the root, the end of the open list, or the open object's
    // member under the last key, counted before it is put. Pointers to the open containers stay
    // valid, since each is a value of the one above it, which takes no new values while it is
    // open.
    Json* Add(Json&& value) {
        ++m_nSteps;
        if (!Held(m_open.empty()              ? sizeof(Json)
                  : m_open.back()->is_array() ? HELD_LIST_SLOT
                                              : HELD_MEMBER)) {
            return nullptr;
        }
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
    size_t m_nHeldLeft;
    size_t m_nHeld = 0;
    bool m_bTooLarge = false;
    Json m_root;
    std::vector<Json*> m_open;
    std::string m_key;
    bool m_bTooDeep = false;
    std::string m_error;
    std::string m_lastToken;
};

// nlohmann's message without the bytes it quotes, its words and place kept: it quotes the token
// it stopped in as "; last read: '…'" after a syntax error and as "parsing '…'" in a number too
// large. What comes before either is its own fixed text, so the first match is the quote.
std::string WithoutFileBytes(std::string message, const std::string& token) {
    for (const std::string& quote : {"; last read: '" + token + "'", " parsing '" + token + "'"}) {
        if (const size_t at = message.find(quote); at != std::string::npos) {
            message.erase(at, quote.size());
        }
    }
    return message;
}

class CJsonReader {
  public:
    CJsonReader(CTiledImport& import, Shown shown)
        : m_import(import), m_nSteps(import.StepCounter()), m_shown(shown) {}

    bool ParseJson(const std::vector<uint8_t>& bytes, const std::string& name, Json& document);
    const Json* Member(const Json& object, const char* key);
    std::string JsonString(const Json& object, const char* key);
    bool ReadJsonMap(const std::string& file, const Json& map);
    bool ReadJsonTileset(const std::string& file, const Json& tileset, const std::string& path,
                         TilesetKinds& kinds);

  private:
    bool JsonInt(const std::string& file, const Json& object, const std::string& path,
                 const char* key, int64_t& value, bool& bPresent);
    bool JsonRequired(const std::string& file, const Json& object, const std::string& path,
                      const char* key, int64_t& value);
    bool ReadJsonLayers(const std::string& file, const Json& layers, const std::string& path,
                        int32_t nDepth);
    bool ReadJsonTileLayer(const std::string& file, const Json& layer, const std::string& path);

    CTiledImport& m_import;
    uint64_t& m_nSteps;
    Shown m_shown;
};

bool CJsonReader::ParseJson(const std::vector<uint8_t>& bytes, const std::string& name,
                            Json& document) {
    CJsonBuilder builder(m_nSteps, m_import.HeldLeft());
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder)) {
        if (builder.TooDeep()) {
            return m_import.Fail(name, "", TEXT_TILED_TOO_DEEP);
        }
        if (builder.TooLarge()) {
            return m_import.Fail(name, "", TEXT_TILED_HELD_TOO_LARGE);
        }
        // A syntax error, or a number too large for a double. nlohmann's message carries the line
        // and column itself.
        std::string message = builder.Error();
        if (const size_t at = message.find("] "); at != std::string::npos) {
            message.erase(0, at + 2);  // drop "[json.exception.parse_error.101] "
        }
        if (m_shown == Shown::PlaceOnly) {
            message = WithoutFileBytes(std::move(message), builder.LastToken());
        }
        return m_import.Fail(name, "", Printf(TEXT_TILED_NOT_JSON, message.c_str()));
    }
    // nlohmann's input ends at a NUL byte as at the end of the buffer, so a document followed by
    // one and anything at all reads as whole. No NUL belongs in JSON (in a string it is written
    // \u0000), so the first one, after a document that parsed, is where the bytes after it begin.
    if (const void* nul = std::memchr(bytes.data(), 0, bytes.size()); nul != nullptr) {
        const auto end = bytes.begin() + (static_cast<const uint8_t*>(nul) - bytes.data());
        const auto lineStart = std::find(std::make_reverse_iterator(end), bytes.rend(), '\n');
        const long long nLine = std::count(bytes.begin(), end, '\n') + 1;
        const long long nColumn = std::distance(lineStart.base(), end) + 1;
        return m_import.Fail(name, "", Printf(TEXT_TILED_AFTER_JSON, nLine, nColumn));
    }
    document = std::move(builder.Root());
    return m_import.Hold(name, "", builder.HeldBytes());
}

const Json* CJsonReader::Member(const Json& object, const char* key) {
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

bool CJsonReader::JsonInt(const std::string& file, const Json& object, const std::string& path,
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
    return m_import.Fail(file, Path(path, key),
                         m_shown == Shown::FileBytes
                             ? Printf(TEXT_TILED_NOT_AN_INTEGER, key, member->dump().c_str())
                             : Printf(TEXT_TILED_NOT_AN_INTEGER_UNSHOWN, key));
}

bool CJsonReader::JsonRequired(const std::string& file, const Json& object, const std::string& path,
                               const char* key, int64_t& value) {
    bool bPresent = false;
    if (!JsonInt(file, object, path, key, value, bPresent)) {
        return false;
    }
    return bPresent || m_import.Fail(file, path, Printf(TEXT_TILED_MISSING, key));
}

std::string CJsonReader::JsonString(const Json& object, const char* key) {
    const Json* member = Member(object, key);
    return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

bool CJsonReader::ReadJsonMap(const std::string& file, const Json& map) {
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    int64_t nTileWidth = 0;
    int64_t nTileHeight = 0;
    const bool bInfinite = TiledTakesAsTrue(Member(map, "infinite"));
    if (!JsonRequired(file, map, "", "width", nWidth) ||
        !JsonRequired(file, map, "", "height", nHeight) ||
        !JsonRequired(file, map, "", "tilewidth", nTileWidth) ||
        !JsonRequired(file, map, "", "tileheight", nTileHeight) ||
        !m_import.CheckMapHeader(file, "", JsonString(map, "orientation"), bInfinite, nWidth,
                                 nHeight, nTileWidth, nTileHeight)) {
        return false;
    }
    if (const Json* tilesets = Member(map, "tilesets"); tilesets != nullptr) {
        if (!tilesets->is_array()) {
            return m_import.Fail(file, "tilesets", TEXT_TILED_NOT_AN_ARRAY);
        }
        for (size_t i = 0; i < tilesets->size(); ++i) {
            ++m_nSteps;
            const Json& tileset = (*tilesets)[i];
            const std::string path = Path("tilesets", i);
            int64_t nFirstGid = 0;
            if (!JsonRequired(file, tileset, path, "firstgid", nFirstGid) ||
                !m_import.CheckFirstGid(file, Path(path, "firstgid"), nFirstGid)) {
                return false;
            }
            if (Member(tileset, "source") != nullptr) {
                if (!m_import.ReadExternalTileset(file, path, JsonString(tileset, "source"),
                                                  static_cast<uint32_t>(nFirstGid))) {
                    return false;
                }
                continue;
            }
            TilesetKinds kinds;
            if (!ReadJsonTileset(file, tileset, path, kinds)) {
                return false;
            }
            m_import.AddTileset(static_cast<uint32_t>(nFirstGid), std::move(kinds));
        }
    }
    const Json* layers = Member(map, "layers");
    return (layers == nullptr || ReadJsonLayers(file, *layers, "layers", 0)) &&
           m_import.CheckHasTileLayer(file, layers != nullptr ? "layers" : "");
}

bool CJsonReader::ReadJsonTileset(const std::string& file, const Json& tileset,
                                  const std::string& path, TilesetKinds& kinds) {
    if (!tileset.is_object()) {
        return m_import.Fail(file, path, TEXT_TILED_NOT_A_TILESET);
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
        !m_import.CheckTileSize(file, path, nTileWidth, nTileHeight) ||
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
                    if (!AddKind(kinds, nId, text, m_shown, message)) {
                        return m_import.Fail(file, Path(Path(propertiesPath(), j), "value"),
                                             message);
                    }
                }
            } else if (const Json* value = Member(*properties, "kind"); value != nullptr) {
                const std::string text =
                    value->is_string() ? value->get<std::string>() : value->dump();
                if (!AddKind(kinds, nId, text, m_shown, message)) {
                    return m_import.Fail(file, Path(propertiesPath(), "kind"), message);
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
            if (!AddKind(kinds, QtToInt(key), text, m_shown, message)) {
                // The key is the file's own text; where it may not be shown, the place stops
                // above it unless it is a plain id.
                const bool bPlainId =
                    key.size() <= 10 && std::all_of(key.begin(), key.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
                const std::string above = Path(path, "tileproperties");
                return m_import.Fail(file,
                                     m_shown == Shown::FileBytes || bPlainId
                                         ? Path(Path(above, key.c_str()), "kind")
                                         : above,
                                     message);
            }
        }
    }
    CompleteTileset(kinds, bCount, bColumns, nImageWidth, nImageHeight, nMargin, nSpacing);
    return true;
}

bool CJsonReader::ReadJsonLayers(const std::string& file, const Json& layers,
                                 const std::string& path, int32_t nDepth) {
    if (nDepth > TILED_MAX_DEPTH) {
        return m_import.Fail(file, path, TEXT_TILED_TOO_DEEP);
    }
    if (!layers.is_array()) {
        return m_import.Fail(file, path, TEXT_TILED_NOT_AN_ARRAY);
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
            m_import.SawLayer(type, name != nullptr && name->is_string()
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
                return m_import.Fail(file, Path(layerPath(), "objects"), TEXT_TILED_OBJECTS);
            }
        } else if (type == "imagelayer") {
            if (!JsonString(layer, "image").empty()) {
                return m_import.Fail(file, Path(layerPath(), "image"), TEXT_TILED_IMAGE_LAYER);
            }
        }
    }
    return true;
}

bool CJsonReader::ReadJsonTileLayer(const std::string& file, const Json& layer,
                                    const std::string& path) {
    if (Member(layer, "chunks") != nullptr) {
        return m_import.Fail(file, Path(path, "chunks"), TEXT_TILED_INFINITE);
    }
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    if (!JsonRequired(file, layer, path, "width", nWidth) ||
        !JsonRequired(file, layer, path, "height", nHeight) ||
        !m_import.CheckLayerSize(file, path, nWidth, nHeight)) {
        return false;
    }
    const Json* data = Member(layer, "data");
    const std::string dataPath = Path(path, "data");
    if (data == nullptr) {
        return m_import.Fail(file, path, Printf(TEXT_TILED_MISSING, "data"));
    }
    const std::string encoding = JsonString(layer, "encoding");
    const std::string compression = JsonString(layer, "compression");
    LayerGids gids{};
    if (encoding == "base64") {
        LayerCompression method = LayerCompression::None;
        if (!m_import.CompressionOf(file, Path(path, "compression"), compression, method)) {
            return false;
        }
        if (!data->is_string()) {
            return m_import.Fail(file, dataPath, TEXT_TILED_BAD_BASE64);
        }
        if (!m_import.DecodeBase64Layer(file, dataPath, data->get_ref<const std::string&>(), method,
                                        gids)) {
            return false;
        }
    } else if (encoding == "csv" || encoding.empty()) {
        if (!compression.empty()) {
            return m_import.Fail(file, Path(path, "compression"), TEXT_TILED_COMPRESSED_PLAIN);
        }
        if (!data->is_array()) {
            return m_import.Fail(file, dataPath, TEXT_TILED_NOT_AN_ARRAY);
        }
        if (data->size() != gids.size()) {
            return m_import.Fail(
                file, dataPath,
                data->size() > gids.size() ? TEXT_TILED_TOO_MANY_CELLS : TEXT_TILED_TOO_FEW_CELLS);
        }
        for (size_t i = 0; i < gids.size(); ++i) {
            ++m_nSteps;
            const Json& value = (*data)[i];
            if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX) {
                return m_import.Fail(file, Path(dataPath, i), TEXT_TILED_CSV_NOT_A_NUMBER);
            }
            gids[i] = static_cast<uint32_t>(value.get<uint64_t>());
        }
    } else {
        return m_import.Fail(file, Path(path, "encoding"),
                             Printf(TEXT_TILED_UNKNOWN_ENCODING, encoding.c_str()));
    }
    return m_import.AddLayer(gids, file, dataPath);
}

}  // namespace

bool ReadJsonFile(CTiledImport& import, const std::vector<uint8_t>& bytes,
                  const std::string& name) {
    CJsonReader reader(import, Shown::FileBytes);
    Json document;
    if (!reader.ParseJson(bytes, name, document)) {
        return false;
    }
    if (!document.is_object() || (reader.Member(document, "type") != nullptr &&
                                  reader.JsonString(document, "type") != "map")) {
        return import.Fail(name, "", TEXT_TILED_NOT_A_MAP);
    }
    return reader.ReadJsonMap(name, document);
}

bool ReadJsonTilesetFile(CTiledImport& import, const std::vector<uint8_t>& bytes,
                         const std::string& name, TilesetKinds& tileset) {
    CJsonReader reader(import, Shown::PlaceOnly);
    Json document;
    return reader.ParseJson(bytes, name, document) &&
           reader.ReadJsonTileset(name, document, std::string(), tileset);
}

}  // namespace tiled_read
