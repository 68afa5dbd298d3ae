#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "command.h"
#include "commands.h"
#include "map_file.h"
#include "map_save.h"
#include "output_file.h"
#include "texts.h"
#include "tiled_commands.h"
#include "tiled_map.h"
#include "tiled_texts.h"

namespace {

// Reads a map or tileset file whole, up to TILED_MAX_FILE_BYTES. Only regular files: a path in a
// map may name anything, and a FIFO or a device must neither block the import nor feed it
// without end (OpenRegularFile refuses them unopened, without waiting for a FIFO's writer).
bool ReadTiledFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    uint64_t nSize = 0;
    std::FILE* stream = OpenRegularFile(path.c_str(), &nSize);
    if (stream == nullptr) {
        error = errno == EISDIR || errno == EINVAL ? TEXT_NOT_REGULAR : std::strerror(errno);
        return false;
    }
    // The size is only a hint: the file may grow while it is read. The byte past it shows
    // growth, and the buffer then doubles; a byte past the bound ends the read, whatever the
    // size said, so one check holds for files too large and for files that grow.
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(nSize, TILED_MAX_FILE_BYTES)) + 1);
    size_t n = 0;
    for (;;) {
        n += std::fread(bytes.data() + n, 1, bytes.size() - n, stream);
        if (n < bytes.size() || n > TILED_MAX_FILE_BYTES) {
            break;  // the end, a read error, or a byte past the bound
        }
        bytes.resize(std::min(n * 2, TILED_MAX_FILE_BYTES + 1));
    }
    bool bOk = false;
    if (std::ferror(stream) != 0) {
        error = std::strerror(errno);
    } else if (n > TILED_MAX_FILE_BYTES) {
        error = TEXT_TILED_FILE_TOO_LARGE;
    } else {
        bOk = true;
    }
    bytes.resize(bOk ? n : 0);
    std::fclose(stream);  // opened for reading only: nothing to lose on closing
    return bOk;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int RunImport(const ImportOptions& options, std::FILE* out, std::FILE* err) {
    const TiledFormat format = TiledFormatOfPath(options.input);
    if (format == TiledFormat::None) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_TILED_UNKNOWN_FORMAT, options.input.c_str(), ".tmj, .json");
        return EXIT_TROUBLE;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadTiledFile(options.input, bytes, reason)) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_READ, options.input.c_str(), reason.c_str());
        return EXIT_TROUBLE;
    }
    // External tilesets are found as Tiled finds them: relative to the map's folder.
    const std::string folder = FolderOf(options.input);
    const TilesetLoader loader = [&folder](const std::string& source, std::string& name,
                                           std::vector<uint8_t>& tileset, std::string& error) {
        name = !source.empty() && source[0] == '/' ? source : folder + source;
        return ReadTiledFile(name, tileset, error);
    };
    Field field{};
    TiledError error;
    if (!ReadTiledMap(bytes, options.input, format, loader, field, error)) {
        std::fputs(FormatTiledError(error).c_str(), err);
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_IMPORT_NOTHING_WRITTEN, options.input.c_str());
        return EXIT_TROUBLE;
    }
    return SaveMapOutput(options.output, field, nullptr, out, err);
}

namespace {

constexpr OptionInfo IMPORT_OPTIONS[] = {
    {"-o,--output", "MAP.txt", "the map file to save; - writes to standard output", Completion::Map,
     "no output given (-o MAP.txt, or -o - for standard output)"},
};
constexpr OperandInfo IMPORT_OPERANDS[] = {{"IN", Completion::Tiled}};

CommandRun BindImport(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<ImportOptions>();
    AddValue(app, info, "--output", pOptions->output);
    return [pOptions](const std::vector<std::string>& inputs, std::FILE* out, std::FILE* err) {
        ImportOptions options = *pOptions;
        options.input = inputs.front();
        return RunImport(options, out, err);
    };
}

}  // namespace

extern const CommandInfo IMPORT_COMMAND = {
    "import",
    "IN.tmx|IN.tmj|IN.json -o MAP.txt",
    "save a Tiled map as a map file",
    "Reads a Tiled map, TMX or JSON by its extension, and saves the level it holds as the\n"
    "editor saves a map. Tilesets may be embedded or external (.tsx, .tsj, found relative\n"
    "to the map); layer data in CSV or base64, uncompressed or with zlib, gzip or zstd.\n"
    "A tile's kind is its 'kind' property, or in a tileset without such properties its\n"
    "place in the top row. A map that cannot become a level (another size, infinite,\n"
    "not orthogonal, two tile layers with tiles, flipped tiles, a tile of no kind, tiles\n"
    "not 16 x 16) is refused as FILE:PLACE: error: MESSAGE, and nothing is written.",
    IMPORT_OPTIONS,
    IMPORT_OPERANDS,
    "0 when the map was saved, 2 when the Tiled map was refused or a file could not be\n"
    "read or saved.",
    BindImport,
};
