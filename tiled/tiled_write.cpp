// Writing a level as a Tiled map. TMX is built with pugixml, which escapes what it writes; the
// JSON is laid out here so that the layer keeps one line a row, its strings escaped by
// nlohmann-json.

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <iterator>
#include <map>
#include <sstream>

#include "text_codec.h"
#include "tiled_map.h"
#include "tiled_texts.h"

namespace {

// The version of the formats written: what Tiled 1.8 writes and reads.
constexpr const char* TILED_FORMAT_VERSION = "1.8";
constexpr const char* TILESET_NAME = "korridon";
constexpr const char* LAYER_NAME = "field";

// Empty cells are Tiled's empty tile; kind k is the tileset's tile k, gid k + 1.
uint32_t GidOfKind(uint8_t kind) {
    return kind == CELL_EMPTY ? 0 : uint32_t{kind} + 1;
}

std::string CsvRows(const Field& field, const char* indent) {
    std::string text;
    for (size_t row = 0; row < field.size(); ++row) {
        text += indent;
        for (size_t col = 0; col < field[row].size(); ++col) {
            text += std::to_string(GidOfKind(field[row][col]));
            if (row + 1 < field.size() || col + 1 < field[row].size()) {
                text += ',';
            }
        }
        text += '\n';
    }
    return text;
}

class CBytesWriter : public pugi::xml_writer {
  public:
    explicit CBytesWriter(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    void write(const void* data, size_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }

  private:
    std::vector<uint8_t>& m_bytes;
};

// The tileset's own attributes and children, as the map embeds it and as a .tsx holds it.
void AppendTilesetBody(pugi::xml_node tileset, const TiledSheet& sheet) {
    const int32_t nColumns = sheet.nWidth / TILED_TILE_SIZE;
    const int32_t nCount = nColumns * (sheet.nHeight / TILED_TILE_SIZE);
    tileset.append_attribute("name") = TILESET_NAME;
    tileset.append_attribute("tilewidth") = TILED_TILE_SIZE;
    tileset.append_attribute("tileheight") = TILED_TILE_SIZE;
    tileset.append_attribute("tilecount") = nCount;
    tileset.append_attribute("columns") = nColumns;
    pugi::xml_node image = tileset.append_child("image");
    image.append_attribute("source") = sheet.image.c_str();
    image.append_attribute("width") = sheet.nWidth;
    image.append_attribute("height") = sheet.nHeight;
    for (int32_t kind = 0; kind < KIND_COUNT; ++kind) {
        pugi::xml_node tile = tileset.append_child("tile");
        tile.append_attribute("id") = kind;
        pugi::xml_node property = tile.append_child("properties").append_child("property");
        property.append_attribute("name") = "kind";
        property.append_attribute("value") = std::string(1, KIND_CHARS[kind]).c_str();
    }
}

void SaveXml(const pugi::xml_document& document, std::vector<uint8_t>& bytes) {
    CBytesWriter writer(bytes);
    document.save(writer, " ", pugi::format_default, pugi::encoding_utf8);
}

void AppendDeclaration(pugi::xml_document& document) {
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
}

void WriteTmx(const Field& field, const TiledSheet& sheet, std::vector<uint8_t>& bytes) {
    pugi::xml_document document;
    AppendDeclaration(document);
    pugi::xml_node map = document.append_child("map");
    map.append_attribute("version") = TILED_FORMAT_VERSION;
    map.append_attribute("orientation") = "orthogonal";
    map.append_attribute("renderorder") = "right-down";
    map.append_attribute("width") = FIELD_COLS;
    map.append_attribute("height") = FIELD_ROWS;
    map.append_attribute("tilewidth") = TILED_TILE_SIZE;
    map.append_attribute("tileheight") = TILED_TILE_SIZE;
    map.append_attribute("infinite") = 0;
    map.append_attribute("nextlayerid") = 2;
    map.append_attribute("nextobjectid") = 1;
    pugi::xml_node tileset = map.append_child("tileset");
    tileset.append_attribute("firstgid") = 1;
    if (sheet.source.empty()) {
        AppendTilesetBody(tileset, sheet);
    } else {
        tileset.append_attribute("source") = sheet.source.c_str();
    }
    pugi::xml_node layer = map.append_child("layer");
    layer.append_attribute("id") = 1;
    layer.append_attribute("name") = LAYER_NAME;
    layer.append_attribute("width") = FIELD_COLS;
    layer.append_attribute("height") = FIELD_ROWS;
    pugi::xml_node data = layer.append_child("data");
    data.append_attribute("encoding") = "csv";
    // Appended, not "\n" + CsvRows(...): GCC 12 warns wrongly (-Wrestrict) on a literal put
    // before a temporary string (GCC bug 105329).
    const std::string csv = std::string("\n").append(CsvRows(field, ""));
    data.append_child(pugi::node_pcdata).set_value(csv.c_str());
    SaveXml(document, bytes);
}

void WriteTsx(const TiledSheet& sheet, std::vector<uint8_t>& bytes) {
    pugi::xml_document document;
    AppendDeclaration(document);
    pugi::xml_node tileset = document.append_child("tileset");
    tileset.append_attribute("version") = TILED_FORMAT_VERSION;
    AppendTilesetBody(tileset, sheet);
    SaveXml(document, bytes);
}

// A JSON object laid out as Tiled lays it out: one member a line, by name, the closing brace on
// the last member's line. Values are JSON text already.
using JsonMembers = std::map<std::string, std::string>;
std::string JsonObject(const JsonMembers& members, const std::string& indent) {
    std::string text = "{\n";
    for (auto it = members.begin(); it != members.end(); ++it) {
        text += indent + " \"" + it->first + "\":" + it->second;
        text += std::next(it) == members.end() ? "\n" + indent + "}" : ",\n";
    }
    return text;
}

// The tileset's members, as the map embeds it and as a .tsj holds it.
JsonMembers JsonTilesetMembers(const TiledSheet& sheet, const std::string& indent) {
    const int32_t nColumns = sheet.nWidth / TILED_TILE_SIZE;
    const int32_t nCount = nColumns * (sheet.nHeight / TILED_TILE_SIZE);
    std::string tiles = "[\n";
    for (int32_t kind = 0; kind < KIND_COUNT; ++kind) {
        tiles += indent + "  { \"id\":" + std::to_string(kind) +
                 ", \"properties\":[ { \"name\":\"kind\", \"type\":\"string\", \"value\":" +
                 nlohmann::json(std::string(1, KIND_CHARS[kind])).dump() + " } ] }" +
                 (kind + 1 < KIND_COUNT ? ",\n" : "]");
    }
    return {
        {"columns", std::to_string(nColumns)},
        {"image", nlohmann::json(sheet.image).dump()},
        {"imageheight", std::to_string(sheet.nHeight)},
        {"imagewidth", std::to_string(sheet.nWidth)},
        {"margin", "0"},
        {"name", nlohmann::json(TILESET_NAME).dump()},
        {"spacing", "0"},
        {"tilecount", std::to_string(nCount)},
        {"tileheight", std::to_string(TILED_TILE_SIZE)},
        {"tiles", tiles},
        {"tilewidth", std::to_string(TILED_TILE_SIZE)},
    };
}

void WriteJson(const Field& field, const TiledSheet& sheet, std::vector<uint8_t>& bytes) {
    JsonMembers tileset = {{"firstgid", "1"}};
    if (sheet.source.empty()) {
        tileset.merge(JsonTilesetMembers(sheet, "  "));
    } else {
        tileset.emplace("source", nlohmann::json(sheet.source).dump());
    }
    std::ostringstream json;
    json << "{ \"compressionlevel\":-1,\n"
         << " \"height\":" << FIELD_ROWS << ",\n"
         << " \"infinite\":false,\n"
         << " \"layers\":[\n"
         << "  {\n"
         << "   \"data\":[\n"
         << CsvRows(field, "    ") << "   ],\n"
         << "   \"height\":" << FIELD_ROWS << ",\n"
         << "   \"id\":1,\n"
         << "   \"name\":" << nlohmann::json(LAYER_NAME).dump() << ",\n"
         << "   \"opacity\":1,\n"
         << "   \"type\":\"tilelayer\",\n"
         << "   \"visible\":true,\n"
         << "   \"width\":" << FIELD_COLS << ",\n"
         << "   \"x\":0,\n"
         << "   \"y\":0\n"
         << "  }],\n"
         << " \"nextlayerid\":2,\n"
         << " \"nextobjectid\":1,\n"
         << " \"orientation\":\"orthogonal\",\n"
         << " \"renderorder\":\"right-down\",\n"
         << " \"tileheight\":" << TILED_TILE_SIZE << ",\n"
         << " \"tilesets\":[\n"
         << "  " << JsonObject(tileset, "  ") << "],\n"
         << " \"tilewidth\":" << TILED_TILE_SIZE << ",\n"
         << " \"type\":\"map\",\n"
         << " \"version\":\"" << TILED_FORMAT_VERSION << "\",\n"
         << " \"width\":" << FIELD_COLS << "\n"
         << "}\n";
    const std::string text = json.str();
    bytes.assign(text.begin(), text.end());
}

void WriteTsj(const TiledSheet& sheet, std::vector<uint8_t>& bytes) {
    JsonMembers tileset = JsonTilesetMembers(sheet, "");
    tileset.emplace("type", "\"tileset\"");
    tileset.emplace("version", std::string("\"") + TILED_FORMAT_VERSION + "\"");
    const std::string text = JsonObject(tileset, "") + "\n";
    bytes.assign(text.begin(), text.end());
}

}  // namespace

bool WriteTiledMap(const Field& field, const TiledSheet& sheet, TiledFormat format,
                   std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    if (!IsUtf8(sheet.image) || !IsUtf8(sheet.source)) {
        error = IsUtf8(sheet.image) ? TEXT_TILED_TILESET_PATH_NOT_UTF8 : TEXT_TILED_PATH_NOT_UTF8;
        return false;
    }
    try {
        if (format == TiledFormat::Json) {
            WriteJson(field, sheet, bytes);
        } else {
            WriteTmx(field, sheet, bytes);
        }
    } catch (const std::exception& exception) {
        error = exception.what();
        return false;
    }
    return true;
}

bool WriteTiledTileset(const TiledSheet& sheet, TiledFormat format, std::vector<uint8_t>& bytes,
                       std::string& error) {
    bytes.clear();
    if (!IsUtf8(sheet.image)) {
        error = TEXT_TILED_PATH_NOT_UTF8;
        return false;
    }
    try {
        if (format == TiledFormat::Json) {
            WriteTsj(sheet, bytes);
        } else {
            WriteTsx(sheet, bytes);
        }
    } catch (const std::exception& exception) {
        error = exception.what();
        return false;
    }
    return true;
}
