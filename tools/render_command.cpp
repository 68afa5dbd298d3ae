#include <cerrno>
#include <cstring>
#include <memory>

#include "commands.h"
#include "compose.h"
#include "map_bytes.h"
#include "png_writer.h"
#include "sheet_location.h"
#include "sprite_sheet.h"
#include "texts.h"

namespace {

int WritePng(const std::vector<uint8_t>& png, const std::string& output, std::FILE* out,
             std::FILE* err) {
    const bool bStdout = output == "-";
    std::FILE* stream = bStdout ? out : std::fopen(output.c_str(), "wb");
    int e = 0;
    if (stream == nullptr) {
        e = errno;
    } else {
        if (std::fwrite(png.data(), 1, png.size(), stream) != png.size() ||
            std::fflush(stream) != 0) {
            e = errno != 0 ? errno : EIO;
        }
        if (!bStdout && std::fclose(stream) != 0 && e == 0) {
            e = errno;
        }
    }
    if (e == 0) {
        return EXIT_CLEAN;
    }
    if (!bStdout && stream != nullptr) {
        std::remove(
            output.c_str());  // a cut PNG is worse than none; nothing more to do if this fails
    }
    std::fprintf(err, "%s: ", TOOL_NAME);
    std::fprintf(err, TEXT_CANNOT_WRITE, bStdout ? TEXT_STDOUT_NAME : output.c_str(),
                 std::strerror(e));
    return EXIT_TROUBLE;
}

}  // namespace

int RunRender(const RenderOptions& options, std::FILE* out, std::FILE* err) {
    std::vector<uint8_t> bytes;
    Field field{};
    MapRead read = MapRead::Whole;
    std::vector<MapDiagnostic> diagnostics;
    if (!CheckMapFile(options.map, bytes, field, read, diagnostics, err)) {
        return EXIT_TROUBLE;
    }
    if (read == MapRead::CutShort) {
        // The editor opens such a file with a warning and shows what it read; so does this.
        std::fputs(FormatDiagnostic(options.map, diagnostics.back()).c_str(), err);
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_RENDER_CUT_SHORT, options.map.c_str());
    }

    CSpriteSheet sprites;
    const bool bDefaultSheet = options.sprites.empty();
    const int32_t nLoaded =
        bDefaultSheet ? LoadSheetWithFallback(sprites) : sprites.Load(options.sprites.c_str());
    if (nLoaded != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        if (!bDefaultSheet) {
            std::fprintf(err, TEXT_NO_SPRITES, options.sprites.c_str());
        } else {
            // Both places the lookup tried, so that a missing installed sheet shows too.
            std::string tried = std::string("./") + SHEET_FILE_NAME;
            if (const std::string installed = InstalledSheetPath(); !installed.empty()) {
                tried += ", " + installed;
            }
            std::fprintf(err, TEXT_NO_DEFAULT_SPRITES, tried.c_str());
        }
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
    return WritePng(png, options.output, out, err);
}
