#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "command.h"
#include "commands.h"
#include "compose.h"
#include "map_bytes.h"
#include "output_file.h"
#include "png_writer.h"
#include "sheet_location.h"
#include "sprite_sheet.h"
#include "texts.h"

namespace {

int Render(const RenderOptions& options, std::FILE* out, std::FILE* err) {
    Field field{};
    if (!ReadMapAsShown(options.map, options.map, field, "rendering", err)) {
        return EXIT_TROUBLE;
    }

    CSpriteSheet sprites;
    const bool bDefaultSheet = options.sprites.empty();
    const int32_t nLoaded =
        bDefaultSheet ? LoadSheetWithFallback(sprites) : sprites.Load(options.sprites.c_str());
    if (nLoaded != 0 && !bDefaultSheet) {
        // A sheet the user named has no stand-in: a picture without it is not what was asked.
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_NO_SPRITES, options.sprites.c_str());
        return EXIT_TROUBLE;
    }
    if (nLoaded != 0) {
        // Both places the lookup tried, so that a missing installed sheet shows too.
        std::string tried = std::string("./") + SHEET_FILE_NAME;
        if (const std::string installed = InstalledSheetPath(); !installed.empty()) {
            tried += ", " + installed;
        }
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_NO_DEFAULT_SPRITES, tried.c_str());
    }
    sprites.SetFrameSize(CELL_SIZE, CELL_SIZE);
    const auto image = std::make_unique<MapImage>();
    ComposeFieldImage(field, sprites, *image);

    std::vector<uint8_t> png;
    std::string error;
    if (!EncodeFieldPng(*image, options.nScale, png, error)) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_ENCODE, options.output.c_str(), error.c_str());
        return EXIT_TROUBLE;
    }
    return WriteOutputFile(png, options.output, out, err);
}

}  // namespace

int RunRender(const RenderOptions& options, std::FILE* out, std::FILE* err) {
    try {
        return Render(options, out, err);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(err);
    }
}

namespace {

constexpr OptionInfo RENDER_OPTIONS[] = {
    {"-o,--output", "OUT.png", "the PNG file to write; - writes to standard output",
     Completion::Png, "no output given (-o OUT.png, or -o - for standard output)"},
    {"--sprites", "SHEET.bmp", "the sprite sheet (default: ./sprite.bmp, else the installed one)",
     Completion::Sheet},
    {"--scale", "N", "enlarge every pixel to N x N, N from 1 to 16 (default: 1)"},
};
constexpr OperandInfo RENDER_OPERANDS[] = {{"MAP", Completion::Map}};

CommandRun BindRender(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<RenderOptions>();
    AddValue(app, info, "--output", pOptions->output);
    AddValue(app, info, "--sprites", pOptions->sprites);
    AddNumber(app, info, "--scale", pOptions->nScale, MIN_SCALE, MAX_SCALE, TEXT_BAD_SCALE);
    return [pOptions](const std::vector<std::string>& maps, std::FILE* out, std::FILE* err) {
        RenderOptions options = *pOptions;
        options.map = maps.front();
        return RunRender(options, out, err);
    };
}

}  // namespace

extern const CommandInfo RENDER_COMMAND = {
    "render",
    "MAP -o OUT.png [--sprites SHEET.bmp] [--scale N]",
    "draw the field as a PNG picture",
    "Draws the field as the editor shows it and writes it as a 24-bit PNG.",
    RENDER_OPTIONS,
    RENDER_OPERANDS,
    "0 when the picture was written, 2 when a file could not be read or written, or the sheet\n"
    "named with --sprites could not be loaded.",
    BindRender,
};
