#include <filesystem>
#include <memory>

#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "output_file.h"
#include "sheet_location.h"
#include "sprite_sheet.h"
#include "text_codec.h"
#include "tiled_commands.h"
#include "tiled_map.h"

namespace {

// A path as given made absolute against the working folder, "." and ".." folded by name.
std::filesystem::path LexicalAbsolute(const std::string& path, std::error_code& ec) {
    return std::filesystem::absolute(path, ec).lexically_normal();
}

// A file (the sheet, the tileset) as the output that refers to it should name it: relative to the
// output's folder, so that a folder of levels and its sheet can move together; absolute where no
// relative path exists. Computed from the paths as given, never from where their links lead:
// Tiled finds the file from the path it opened the output by, folding ".." by name, so a
// relative path made from resolved folders misses wherever a link leads to another depth.
// bAbsoluteOutside: a file outside the output's folder tree (the installed sheet, say) is named
// by its absolute path, since it stays where it is when the output is copied elsewhere; one
// beside or below the output moves with it.
std::string PathFrom(const std::string& output, const std::string& file, bool bAbsoluteOutside) {
    std::error_code ec;
    const std::filesystem::path filePath = LexicalAbsolute(file, ec);
    if (ec) {
        return file;
    }
    const std::filesystem::path folder = LexicalAbsolute(output, ec).parent_path();
    if (ec) {
        return filePath.generic_string();
    }
    std::string relative = LexicalRelative(filePath.string(), folder.string());
    if (bAbsoluteOutside && (relative == ".." || relative.starts_with("../"))) {
        return filePath.generic_string();
    }
    return relative;
}

bool IsMapOutput(const std::string& output) {
    return TiledFormatOfPath(output) != TiledFormat::None && !IsTiledTilesetPath(output);
}

// The sheet render would draw with, and its path. The order is LoadSheetWithFallback's.
bool LoadExportSheet(const std::string& sprites, CSpriteSheet& sheet, std::string& path,
                     std::FILE* err) {
    if (!sprites.empty()) {
        path = sprites;
        if (sheet.Load(sprites.c_str()) != 0) {
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_TILED_NO_SHEET, sprites.c_str());
            return false;
        }
        return true;
    }
    // Export runs in korridon-map-tiled, in the package's private folder: the installed sheet lies
    // at another relative path from there than from korridon-map's, the same file. The folder
    // read from the kernel has no links, so folding ".." by name names that file.
    std::string installed = ProgramFolder();
    if (!installed.empty()) {
        installed =
            std::filesystem::path(installed + KORRIDON_DATA_FROM_TILED + "/" + SHEET_FILE_NAME)
                .lexically_normal()
                .string();
    }
    if (LoadSheetWithFallback(sheet, installed, &path) == 0) {
        return true;
    }
    std::string places = std::string("./") + SHEET_FILE_NAME;
    if (!installed.empty()) {
        places += ", " + installed;
    }
    std::fprintf(err, "%s: ", TOOL_NAME);
    std::fprintf(err, TEXT_TILED_NO_DEFAULT_SHEET, places.c_str());
    return false;
}

}  // namespace

int RunExport(const ExportOptions& options, std::FILE* out, std::FILE* err) {
    if (!IsMapOutput(options.output)) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_TILED_UNKNOWN_FORMAT, options.output.c_str(), ".tmj, .json");
        return EXIT_TROUBLE;
    }
    if (!options.tileset.empty() && !IsTiledTilesetPath(options.tileset)) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_TILED_UNKNOWN_TILESET_FORMAT, options.tileset.c_str());
        return EXIT_TROUBLE;
    }
    Field field{};
    if (!ReadMapAsShown(options.map, options.map, field, "exporting", err)) {
        return EXIT_TROUBLE;
    }

    CSpriteSheet sheet;
    std::string sheetPath;
    if (!LoadExportSheet(options.sprites, sheet, sheetPath, err)) {
        return EXIT_TROUBLE;
    }
    if (sheet.m_nWidth < KIND_COUNT * TILED_TILE_SIZE || sheet.m_nHeight < TILED_TILE_SIZE) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_TILED_BAD_SHEET, sheetPath.c_str());
        return EXIT_TROUBLE;
    }

    TiledSheet tileset{PathFrom(options.output, sheetPath, true), sheet.m_nWidth, sheet.m_nHeight,
                       ""};
    std::string error;
    // An external tileset names its image relative to its own folder, and the map names the
    // tileset relative to the map's.
    std::vector<uint8_t> tilesetBytes;
    if (!options.tileset.empty()) {
        tileset.image = PathFrom(options.tileset, sheetPath, true);
        if (!WriteTiledTileset(tileset, TiledFormatOfPath(options.tileset), tilesetBytes, error)) {
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_TILED_CANNOT_WRITE_TILESET, options.tileset.c_str(),
                         error.c_str());
            return EXIT_TROUBLE;
        }
        tileset.source = PathFrom(options.output, options.tileset, false);
    }
    std::vector<uint8_t> map;
    if (!WriteTiledMap(field, tileset, TiledFormatOfPath(options.output), map, error)) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_TILED_CANNOT_WRITE_MAP, options.output.c_str(), error.c_str());
        return EXIT_TROUBLE;
    }
    // Neither output over an input, and neither written when the other would be.
    const std::vector<FileIdentity> inputs = InputIdentities({options.map, sheetPath});
    if (RefusedAsInput(options.output, inputs, false, err) ||
        (!options.tileset.empty() && RefusedAsInput(options.tileset, inputs, false, err))) {
        return EXIT_TROUBLE;
    }
    // The tileset first: a map is never left naming a tileset that is not there.
    if (!options.tileset.empty()) {
        if (const int status = WriteOutputFile(tilesetBytes, options.tileset, out, err, inputs);
            status != EXIT_CLEAN) {
            return status;
        }
    }
    return WriteOutputFile(map, options.output, out, err, inputs);
}
