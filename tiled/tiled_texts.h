#pragma once
// What the Tiled library says about Tiled maps: every reason a Tiled map cannot become a level,
// and a path the writer cannot put in one. Import errors are printed as "FILE:PLACE: error: " and
// one of these; what export and import say about their files is the commands' (texts.h).

// The map as a whole.
constexpr const char* TEXT_TILED_NOT_XML = "not well-formed XML: %s";
constexpr const char* TEXT_TILED_NOT_JSON = "not well-formed JSON: %s";
constexpr const char* TEXT_TILED_NOT_A_MAP = "not a Tiled map";
constexpr const char* TEXT_TILED_NOT_A_TILESET = "not a Tiled tileset";
constexpr const char* TEXT_TILED_TOO_DEEP = "nested more than 64 deep";
constexpr const char* TEXT_TILED_NOT_ORTHOGONAL =
    "the map's orientation is '%s'; a level is an orthogonal map";
constexpr const char* TEXT_TILED_INFINITE = "an infinite map cannot become a level of 26 x 13";
constexpr const char* TEXT_TILED_MAP_SIZE = "the map is %lld x %lld tiles; a level is 26 x 13";
constexpr const char* TEXT_TILED_MAP_TILE_SIZE =
    "the map's tiles are %lld x %lld pixels; a level's are 16 x 16";
constexpr const char* TEXT_TILED_MISSING = "'%s' is missing";
constexpr const char* TEXT_TILED_NOT_AN_INTEGER = "'%s' is not a whole number: %s";
// The same in a tileset file the map names: what such a file holds is never shown.
constexpr const char* TEXT_TILED_NOT_AN_INTEGER_UNSHOWN = "'%s' is not a whole number";
constexpr const char* TEXT_TILED_NOT_AN_ARRAY = "not a list";
constexpr const char* TEXT_TILED_AFTER_JSON =
    "bytes after the end of the JSON document, from line %lld, column %lld";
constexpr const char* TEXT_TILED_NO_TILE_LAYER = "no tile layer; found: %s";
constexpr const char* TEXT_TILED_NO_LAYERS = "no tile layer; the map has no layers";
constexpr const char* TEXT_TILED_IMPORT_TOO_LARGE =
    "the import would read and decode more than 32 MiB in all; refused";
constexpr const char* TEXT_TILED_HELD_TOO_LARGE =
    "the import's parsed documents would take more than 32 MiB of memory; refused";

// Tilesets.
constexpr const char* TEXT_TILED_BAD_FIRST_GID = "first gid %lld is not from 1 to 2147483647";
constexpr const char* TEXT_TILED_NO_TILESET = "cannot read the tileset '%s': %s";
constexpr const char* TEXT_TILED_TILESET_TILE_SIZE =
    "the tileset's tiles are %lld x %lld pixels; a level's are 16 x 16";
constexpr const char* TEXT_TILED_BAD_KIND =
    "kind '%s' is not one of the map characters - . P C # ! $";
constexpr const char* TEXT_TILED_BAD_KIND_UNSHOWN =
    "the kind is not one of the map characters - . P C # ! $";
constexpr const char* TEXT_TILED_BAD_TILE_ID = "tile id %lld is out of range";

// Layers.
constexpr const char* TEXT_TILED_LAYER_SIZE = "the layer is %lld x %lld tiles; a level is 26 x 13";
constexpr const char* TEXT_TILED_SECOND_LAYER =
    "a second tile layer with tiles (the first is at %s); a level has one";
constexpr const char* TEXT_TILED_OBJECTS = "an object layer with objects cannot become a level";
constexpr const char* TEXT_TILED_IMAGE_LAYER = "an image layer with an image cannot become a level";
// A tile is named as Tiled's status bar names it: x, y, counted from 0.
constexpr const char* TEXT_TILED_TRANSFORMED =
    "the tile at %d, %d (x, y from 0, as Tiled shows them) is flipped or rotated; a level's tiles "
    "are not";
constexpr const char* TEXT_TILED_NO_KIND =
    "gid %u at %d, %d (x, y from 0, as Tiled shows them) maps to no kind: its tile has no 'kind' "
    "property and is not one of the first seven of its tileset's top row";
constexpr const char* TEXT_TILED_UNKNOWN_ENCODING = "unknown layer encoding '%s'";
constexpr const char* TEXT_TILED_UNKNOWN_COMPRESSION = "unknown layer compression '%s'";
constexpr const char* TEXT_TILED_COMPRESSED_PLAIN = "only base64 layer data can be compressed";
constexpr const char* TEXT_TILED_CSV_NOT_A_NUMBER = "layer data holds something other than gids";
constexpr const char* TEXT_TILED_CSV_TOO_BIG = "a gid larger than 4294967295";
constexpr const char* TEXT_TILED_TOO_MANY_CELLS = "the layer data holds more than 338 cells";
constexpr const char* TEXT_TILED_TOO_FEW_CELLS = "the layer data holds fewer than 338 cells";
constexpr const char* TEXT_TILED_BAD_BASE64 = "the layer data is not base64";
constexpr const char* TEXT_TILED_DATA_CONTENT =
    "the layer data holds more than its encoded text (an element, or a second piece of text)";
constexpr const char* TEXT_TILED_TOO_LARGE =
    "the layer data decompresses to more than the 1352 bytes of 338 cells; refused";
constexpr const char* TEXT_TILED_TOO_SMALL =
    "the layer data decodes to fewer than the 1352 bytes of 338 cells";
constexpr const char* TEXT_TILED_CORRUPT_STREAM = "the compressed layer data is corrupt";
constexpr const char* TEXT_TILED_TRUNCATED_STREAM = "the compressed layer data ends early";
constexpr const char* TEXT_TILED_TRAILING_DATA = "bytes after the end of the compressed layer data";
constexpr const char* TEXT_TILED_INFLATE_FAILED = "the decompressor could not start";

// The writer's refusals.
constexpr const char* TEXT_TILED_PATH_NOT_UTF8 = "the sprite sheet's path is not UTF-8";
constexpr const char* TEXT_TILED_TILESET_PATH_NOT_UTF8 = "the tileset's path is not UTF-8";
