#include <cstring>
#include <memory>

#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "compose.h"
#include "label_font.h"
#include "output_file.h"
#include "png_writer.h"
#include "sheet_commands.h"
#include "sheet_file.h"
#include "sprite_sheet.h"
#include "text_format.h"

namespace {

// The strip, then a band below it with each kind's character centred under its frame.
constexpr int32_t LABEL_BAND_HEIGHT = 12;
constexpr int32_t PREVIEW_WIDTH = TOOL_IMAGE_WIDTH;
constexpr int32_t PREVIEW_HEIGHT = TOOL_IMAGE_HEIGHT + LABEL_BAND_HEIGHT;
constexpr int32_t GLYPH_LEFT = (CELL_SIZE - GLYPH_WIDTH) / 2;
constexpr int32_t GLYPH_TOP = TOOL_IMAGE_HEIGHT + (LABEL_BAND_HEIGHT - GLYPH_HEIGHT) / 2;
constexpr uint8_t LABEL_LEVEL = 255;  // white on black, like the field's grid

// No slot is selected, so every frame shows whole, without the red border.
constexpr uint8_t NO_TOOL = KIND_COUNT;

void PutPixel(std::vector<uint8_t>& rgb, int32_t x, int32_t y, int32_t nScale, uint8_t r, uint8_t g,
              uint8_t b) {
    const size_t width = size_t{PREVIEW_WIDTH} * static_cast<size_t>(nScale);
    for (int32_t dy = 0; dy < nScale; ++dy) {
        uint8_t* p =
            rgb.data() +
            (static_cast<size_t>(y * nScale + dy) * width + static_cast<size_t>(x * nScale)) * 3;
        for (int32_t dx = 0; dx < nScale; ++dx, p += 3) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

std::vector<uint8_t> PreviewRgb(CSpriteSheet& sheet, int32_t nScale) {
    auto strip = std::make_unique<ToolImage>();
    ComposeToolImage(NO_TOOL, sheet, *strip);
    std::vector<uint8_t> rgb(size_t{PREVIEW_WIDTH} * PREVIEW_HEIGHT * 3 *
                             static_cast<size_t>(nScale * nScale));
    for (int32_t y = 0; y < TOOL_IMAGE_HEIGHT; ++y) {
        // The strip is stored bottom row first, blue, green, red.
        const uint8_t* in =
            strip->data() + size_t(TOOL_IMAGE_HEIGHT - 1 - y) * TOOL_IMAGE_WIDTH * 3;
        for (int32_t x = 0; x < TOOL_IMAGE_WIDTH; ++x, in += 3) {
            PutPixel(rgb, x, y, nScale, in[2], in[1], in[0]);
        }
    }
    for (int32_t kind = 0; kind < KIND_COUNT; ++kind) {
        const uint8_t* rows = GlyphRows(KIND_CHARS[static_cast<size_t>(kind)]);
        for (int32_t gy = 0; gy < GLYPH_HEIGHT; ++gy) {
            for (int32_t gx = 0; gx < GLYPH_WIDTH; ++gx) {
                if ((rows[gy] >> (GLYPH_WIDTH - 1 - gx) & 1) != 0) {
                    PutPixel(rgb, kind * CELL_SIZE + GLYPH_LEFT + gx, GLYPH_TOP + gy, nScale,
                             LABEL_LEVEL, LABEL_LEVEL, LABEL_LEVEL);
                }
            }
        }
    }
    return rgb;
}

}  // namespace

int RunSheetPreview(const SheetPreviewOptions& options, std::FILE* out, std::FILE* err) {
    if (options.nScale < MIN_SCALE || options.nScale > MAX_SCALE) {
        return UsageError(err, std::string(TOOL_NAME) + " sheet preview",
                          Quoted(TEXT_BAD_SCALE, std::to_string(options.nScale)));
    }
    CSpriteSheet sheet;
    SheetLoadReport report;
    uint64_t nFileSize = 0;
    if (const SheetReadOutcome e = LoadSheetFile(options.sheet, sheet, report, nFileSize);
        !e.Ok()) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_READ, options.sheet.c_str(), ReadErrorText(e).c_str());
        return EXIT_TROUBLE;
    }
    if (report.refusal != SheetRefusal::NONE) {
        // The editor would show no pictures at all: there is nothing to preview.
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_PREVIEW_REFUSED, options.sheet.c_str(), RefusalText(report).c_str());
        return EXIT_FOUND;
    }
    if (const std::string small = TooSmallText(sheet.m_nWidth, sheet.m_nHeight, true);
        !small.empty()) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_PREVIEW_TOO_SMALL, options.sheet.c_str(), small.c_str());
    }
    sheet.SetFrameSize(CELL_SIZE, CELL_SIZE);
    const std::vector<uint8_t> rgb = PreviewRgb(sheet, options.nScale);
    std::vector<uint8_t> png;
    std::string error;
    const auto scale = static_cast<uint32_t>(options.nScale);
    if (!EncodeRgbPng(PREVIEW_WIDTH * scale, PREVIEW_HEIGHT * scale, rgb, png, error)) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_ENCODE, options.output.c_str(), error.c_str());
        return EXIT_TROUBLE;
    }
    return WriteOutputFile(png, options.output, out, err, InputIdentities({options.sheet}));
}

namespace {

constexpr OptionInfo SHEET_PREVIEW_OPTIONS[] = {
    {"-o,--output", "OUT.png", "the PNG file to write; - writes to standard output",
     Completion::Png, "no output given (-o OUT.png, or -o - for standard output)"},
    {"--scale", "N", "enlarge every pixel to N x N, N from 1 to 16 (default: 4)"},
};
constexpr OperandInfo SHEET_PREVIEW_OPERANDS[] = {{"SHEET", Completion::Sheet}};

CommandRun BindSheetPreview(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<SheetPreviewOptions>();
    AddValue(app, info, "--output", pOptions->output);
    AddNumber(app, info, "--scale", pOptions->nScale, MIN_SCALE, MAX_SCALE, TEXT_BAD_SCALE);
    return [pOptions](const std::vector<std::string>& sheets, std::FILE* out, std::FILE* err) {
        SheetPreviewOptions options = *pOptions;
        options.sheet = sheets.front();
        return RunSheetPreview(options, out, err);
    };
}

}  // namespace

extern const CommandInfo SHEET_PREVIEW_COMMAND = {
    "sheet preview",
    "SHEET -o OUT.png [--scale N]",
    "draw a sheet's seven frames as the tool strip shows them",
    "Draws the sheet's seven frames side by side as the editor's tool strip shows them, each\n"
    "kind's map character under its frame, and writes the picture as a 24-bit PNG.",
    SHEET_PREVIEW_OPTIONS,
    SHEET_PREVIEW_OPERANDS,
    "0 when the picture was written, 1 when the editor refuses the sheet, 2 when a file\n"
    "could not be read or written.",
    BindSheetPreview,
};
