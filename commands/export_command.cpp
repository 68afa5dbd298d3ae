#include <memory>

#include "command.h"
#include "tiled_command_options.h"

namespace {

constexpr OptionInfo EXPORT_OPTIONS[] = {
    {"-o,--output", "OUT.tmx", "the Tiled map to write: .tmx for TMX, .tmj or .json for JSON",
     Completion::Tiled, "no output given (-o OUT.tmx, or -o OUT.tmj)"},
    {"--sprites", "SHEET.bmp",
     "the tileset's image (default: ./sprite.bmp, else the installed one)", Completion::Sheet},
    {"--tileset", "FILE.tsx", "write the tileset to FILE.tsx or FILE.tsj instead of into the map",
     Completion::AnyFile},
};
constexpr OperandInfo EXPORT_OPERANDS[] = {{"MAP", Completion::Map}};

CommandRun BindExport(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<ExportOptions>();
    AddValue(app, info, "--output", pOptions->output);
    AddValue(app, info, "--sprites", pOptions->sprites);
    AddValue(app, info, "--tileset", pOptions->tileset);
    return [pOptions](const std::vector<std::string>& maps, std::FILE* out, std::FILE* err) {
        ExportOptions options = *pOptions;
        options.map = maps.front();
        return RunExport(options, out, err);
    };
}

}  // namespace

extern const CommandInfo EXPORT_COMMAND = {
    "export",
    "MAP -o OUT.tmx|OUT.tmj [--sprites SHEET.bmp] [--tileset FILE.tsx]",
    "write the level as a Tiled map",
    "Writes the level as a Tiled map, TMX or JSON by the output's extension: 26 x 13\n"
    "orthogonal tiles of 16 x 16, one tile layer in CSV, and a tileset embedded in the map\n"
    "(or, with --tileset, in a file of its own) whose image is the sprite sheet, each path\n"
    "relative to the file that names it; a sheet outside that file's folder (the installed\n"
    "one) is named by its absolute path, so the map still opens when copied. Kind k is tile\n"
    "k of the sheet's top row, each tile with a 'kind' property holding its map character;\n"
    "empty cells are Tiled's empty tile.\n"
    "A map whose read was cut short is exported as the editor shows it.",
    EXPORT_OPTIONS,
    EXPORT_OPERANDS,
    "0 when the Tiled map was written, 2 when a file could not be read or written.",
    BindExport,
};
