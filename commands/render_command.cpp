#include <memory>
#include <new>

#include "change_picture_output.h"
#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "output_file.h"
#include "png_writer.h"

namespace {

int Render(const RenderOptions& options, std::FILE* out, std::FILE* err) {
    Field field{};
    if (!ReadMapAsShown(options.map, options.map, field, "rendering", err)) {
        return EXIT_TROUBLE;
    }

    // The level as it is: a picture of a change with no cell marked.
    const ChangePicture picture{options.output, options.sprites, options.nScale,
                                InputIdentities({options.map, options.sprites})};
    return WriteChangePicture(picture, field, {}, out, err);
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
    "Draws the field as the editor shows it and writes it as a PNG, in 24-bit colour (with a\n"
    "palette when the picture has at most 256 colours).",
    RENDER_OPTIONS,
    RENDER_OPERANDS,
    "0 when the picture was written, 2 when a file could not be read or written, or the sheet\n"
    "named with --sprites could not be loaded.",
    BindRender,
};
