#pragma once
// What korridon-map says about pictures: why the editor's loader refuses a sprite sheet or draws
// it cut.

// The header fields that decide a verdict.
constexpr const char* TEXT_SHEET_FIELDS =
    "width %d, height %d, %u bits a pixel, compression %u (%s), info header %u bytes, %u colours";
constexpr const char* TEXT_SHEET_PLANES_FIELD = ", %u planes";
constexpr const char* TEXT_SHEET_FILE_BYTES = "%llu bytes";
constexpr const char* TEXT_COMPRESSION_NONE = "none";
constexpr const char* TEXT_COMPRESSION_UNKNOWN = "unknown";

// The rules of the editor's loader, in plain words.
constexpr const char* TEXT_RULE_SHORT_HEADERS =
    "the file ends inside the 54 bytes that begin every BMP: it is not a BMP picture";
constexpr const char* TEXT_RULE_PLANES = "the header gives %u colour planes; a BMP has 1";
constexpr const char* TEXT_RULE_RLE =
    "%s-compressed pictures are not read: save uncompressed, as 24-bit";
constexpr const char* TEXT_RULE_BITFIELDS =
    "pictures with colour masks (BI_BITFIELDS, as 16- and 32-bit files with alpha are saved) are "
    "not read: save as 24-bit";
constexpr const char* TEXT_RULE_EMBEDDED =
    "a %s picture inside a BMP is not read: save as an uncompressed 24-bit BMP";
constexpr const char* TEXT_RULE_COMPRESSION =
    "compression %u is not read: save uncompressed, as 24-bit";
constexpr const char* TEXT_RULE_BITS_DEEP = "%u-bit pictures are not read: save as 24-bit";
constexpr const char* TEXT_RULE_BITS_FEW =
    "%u-bit pictures are not read: save as 8-bit (256 colours) or 24-bit";
constexpr const char* TEXT_RULE_BITS_OTHER = "a bit depth of %u is not read: save as 24-bit";
constexpr const char* TEXT_RULE_CORE_HEADER =
    "the 12-byte OS/2 header is not read: save as a Windows BMP, with a 40-byte header";
constexpr const char* TEXT_RULE_INFO_HEADER =
    "the info header is %u bytes long; a Windows BMP's has at least 40";
constexpr const char* TEXT_RULE_NO_WIDTH =
    "the header gives a width of %d; a picture is 1 to %d pixels wide";
constexpr const char* TEXT_RULE_NO_HEIGHT =
    "the header gives a height of 0; a picture is 1 to %d pixels high";
constexpr const char* TEXT_RULE_WIDE =
    "the picture is %lld pixels wide; the editor reads at most %d";
constexpr const char* TEXT_RULE_HIGH =
    "the picture is %lld pixels high; the editor reads at most %d";
constexpr const char* TEXT_RULE_SHORT_INFO = "the file ends inside its %u-byte info header";
constexpr const char* TEXT_RULE_COLOURS =
    "the header lists %u colours; an 8-bit picture has at most 256";
constexpr const char* TEXT_RULE_SHORT_TABLE = "the file ends inside its table of %u colours";
constexpr const char* TEXT_RULE_SHORT_GAP =
    "the file ends before byte %u, where the header says the pixel rows begin";
constexpr const char* TEXT_RULE_SHORT_PIXELS =
    "the file ends after %llu of its %llu pixel rows; the whole picture needs %llu bytes";
// Appended to a refusal when the file does not start as a BMP does.
constexpr const char* TEXT_HINT_NOT_BMP =
    "; the file does not start with \"BM\": it may not be a BMP";
constexpr const char* TEXT_HINT_PNG =
    "; the file is a PNG picture: 'korridon-map sheet convert' makes a BMP of it";

// A sheet that loads, or a picture to convert, smaller than the seven 16 x 16 frames.
constexpr const char* TEXT_SMALL_WIDTH = "the picture is %d pixels wide; the seven frames need 112";
constexpr const char* TEXT_SMALL_HEIGHT = "the picture is %d pixels high; the frames need 16";
constexpr const char* TEXT_SMALL_CUT = "'%c' is drawn cut";
constexpr const char* TEXT_SMALL_MISSING_ONE = "%s is not drawn at all";
constexpr const char* TEXT_SMALL_MISSING = "%s are not drawn at all";
constexpr const char* TEXT_SMALL_ALL_CUT = "every frame is drawn cut";

constexpr const char* TEXT_NOT_REGULAR = "not a regular file";
