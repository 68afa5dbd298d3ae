/*
 * Reads the sheet's text line by line into one top-down RGB buffer, then encodes that buffer as a
 * BMP or an enlarged PPM. The parser is a small state machine: after a frame header the next 16
 * lines are picture rows, and elsewhere a line is a colour, a header, a comment or blank. Pixels
 * are looked up in the palette as each row is read, so a colour must be defined before the first
 * row that uses it. The encoders expect the full-size buffer that a successful parse leaves.
 */
#include "sprite_source.h"

#include <array>
#include <optional>
#include <string>

#include "bmp_writer.h"
#include "field.h"

namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// Dropping '\r' lets files with CRLF line ends parse alike. Trailing blanks go too, so a picture
// row can't end in a space: it would come out shorter than 16.
std::string_view TrimRight(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

// The buffer is sized and zeroed first and filled as rows arrive, so after a failure it may hold
// part of the sheet.
bool ParseSpriteSource(std::string_view text, SheetPixels& pixels, std::string& error) {
    struct Colour {
        bool bDefined = false;
        std::array<uint8_t, 3> rgb{};
    };
    // Indexed by the character's byte value; the casts to uint8_t below keep a negative char from
    // becoming a huge index.
    std::array<Colour, 256> palette{};
    pixels.rgb.assign(static_cast<size_t>(SOURCE_SHEET_WIDTH * SOURCE_SHEET_HEIGHT * 3), 0);

    int32_t frame = -1;    // the picture being read
    int32_t frameRow = 0;  // its next line
    int32_t lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };

    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line =
            TrimRight(text.substr(0, end == std::string_view::npos ? text.size() : end));
        // The last line may lack its newline; then everything left is consumed and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;

        // Tested before comments and blanks, so '#' can be a picture character and an empty line
        // inside a picture is an error.
        const bool bInPicture = frame >= 0 && frameRow < SOURCE_FRAME_SIZE;
        if (bInPicture) {
            if (line.size() != SOURCE_FRAME_SIZE) {
                return fail("a picture line holds 16 characters");
            }
            for (int32_t x = 0; x < SOURCE_FRAME_SIZE; ++x) {
                const Colour& colour = palette[static_cast<uint8_t>(line[static_cast<size_t>(x)])];
                if (!colour.bDefined) {
                    return fail(std::string("no colour for '") + line[static_cast<size_t>(x)] +
                                "'");
                }
                // Frames lie side by side: frame 2, row 3, x 5 gives (3 * 112 + 2 * 16 + 5) * 3 =
                // 1119.
                const auto at = static_cast<size_t>(
                    (frameRow * SOURCE_SHEET_WIDTH + frame * SOURCE_FRAME_SIZE + x) * 3);
                for (size_t i = 0; i < 3; ++i) {
                    pixels.rgb[at + i] = colour.rgb[i];
                }
            }
            ++frameRow;
            continue;
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.starts_with("colour ")) {
            // colour C rrggbb
            if (line.size() != 15 || line[8] != ' ') {
                return fail("expected: colour C rrggbb");
            }
            Colour& colour = palette[static_cast<uint8_t>(line[7])];
            for (size_t i = 0; i < 3; ++i) {
                const auto high = HexDigit(line[9 + 2 * i]);
                const auto low = HexDigit(line[10 + 2 * i]);
                if (!high || !low) {
                    return fail("expected: colour C rrggbb");
                }
                // For example "2a" gives 2 * 16 + 10 = 42.
                colour.rgb[i] = static_cast<uint8_t>(*high * 16 + *low);
            }
            colour.bDefined = true;
            continue;
        }
        if (line.starts_with("frame")) {
            // Also keeps the KIND_CHARS index below within the seven kinds.
            if (frame + 1 >= SOURCE_FRAME_COUNT) {
                return fail("more than seven pictures");
            }
            // Each picture names its kind's map character, so that a swapped block shows.
            if (line != std::string("frame ") + KIND_CHARS[static_cast<size_t>(frame + 1)]) {
                return fail(std::string("expected \"frame ") +
                            KIND_CHARS[static_cast<size_t>(frame + 1)] + "\"");
            }
            ++frame;
            frameRow = 0;
            continue;
        }
        return fail("expected a colour, a frame or a comment");
    }
    // Checking the last picture's rows is enough, since a new header is recognised only after the
    // previous picture has all 16.
    if (frame + 1 != SOURCE_FRAME_COUNT || frameRow != SOURCE_FRAME_SIZE) {
        error = "the source ends before seven whole pictures";
        return false;
    }
    return true;
}

std::vector<uint8_t> EncodeBmp(const SheetPixels& pixels) {
    return EncodeBmp24(SOURCE_SHEET_WIDTH, SOURCE_SHEET_HEIGHT, pixels.rgb.data());
}

// Each output pixel takes the source pixel its coordinates divide down to, so scale must be at
// least 1. At scale 4, output (9, 5) reads source (2, 1), byte offset (112 + 2) * 3 = 342.
std::vector<uint8_t> EncodePreviewPpm(const SheetPixels& pixels, int32_t scale) {
    const std::string header = "P6\n" + std::to_string(SOURCE_SHEET_WIDTH * scale) + " " +
                               std::to_string(SOURCE_SHEET_HEIGHT * scale) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (int32_t y = 0; y < SOURCE_SHEET_HEIGHT * scale; ++y) {
        for (int32_t x = 0; x < SOURCE_SHEET_WIDTH * scale; ++x) {
            const auto at = static_cast<size_t>(((y / scale) * SOURCE_SHEET_WIDTH + x / scale) * 3);
            out.insert(out.end(), pixels.rgb.begin() + static_cast<std::ptrdiff_t>(at),
                       pixels.rgb.begin() + static_cast<std::ptrdiff_t>(at + 3));
        }
    }
    return out;
}
