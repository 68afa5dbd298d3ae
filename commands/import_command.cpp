#include <memory>

#include "command.h"
#include "tiled_command_options.h"

namespace {

constexpr OptionInfo IMPORT_OPTIONS[] = {
    {"-o,--output", "MAP.txt", "the map file to save; - writes to standard output", Completion::Map,
     "no output given (-o MAP.txt, or -o - for standard output)"},
    {"--force", nullptr, "also replace a map whose read is cut short, dropping its tail"},
};
constexpr OperandInfo IMPORT_OPERANDS[] = {{"IN", Completion::Tiled}};

CommandRun BindImport(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<ImportOptions>();
    AddValue(app, info, "--output", pOptions->output);
    AddFlag(app, info, "--force", pOptions->bForce);
    return [pOptions](const std::vector<std::string>& inputs, std::FILE* out, std::FILE* err) {
        ImportOptions options = *pOptions;
        options.input = inputs.front();
        return RunImport(options, out, err);
    };
}

}  // namespace

extern const CommandInfo IMPORT_COMMAND = {
    "import",
    "[--force] IN.tmx|IN.tmj|IN.json -o MAP.txt",
    "save a Tiled map as a map file",
    "Reads a Tiled map, TMX or JSON by its extension, and saves the level it holds as the\n"
    "editor saves a map. Tilesets may be embedded or external (.tsx, .tsj, found relative\n"
    "to the map); layer data in CSV or base64, uncompressed or with zlib, gzip or zstd.\n"
    "A tile's kind is its 'kind' property, or in a tileset without such properties its\n"
    "place in the top row. A map that cannot become a level (another size, infinite,\n"
    "not orthogonal, two tile layers with tiles or none, flipped tiles, a tile of no\n"
    "kind, tiles not 16 x 16) is refused as FILE:PLACE: error: MESSAGE, and nothing is\n"
    "written. One import reads and decodes at most 32 MiB. A map at MAP.txt whose read\n"
    "is cut short is not replaced (--force replaces it), as normalize refuses it.",
    IMPORT_OPTIONS,
    IMPORT_OPERANDS,
    "0 when the map was saved, 2 when the Tiled map or the map it would replace was\n"
    "refused, or a file could not be read or saved.",
    BindImport,
};
