#include "change_picture_output.h"

#include <memory>

#include "command_texts.h"
#include "compose.h"
#include "exit_status.h"
#include "output_file.h"
#include "png_writer.h"
#include "sheet_location.h"
#include "sprite_sheet.h"

namespace {

// As render finds its sheet, except that a sheet the user named and that cannot be loaded is
// an error: a picture drawn without it would pass for the real one.
// loaded: the sheet's file, when one was loaded.
bool LoadSheet(const std::string& named, CSpriteSheet& sprites, std::string& loaded,
               std::FILE* err) {
    if (!named.empty()) {
        if (sprites.Load(named.c_str()) != 0) {
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_NO_SPRITES, named.c_str());
            return false;
        }
        loaded = named;
        return true;
    }
    if (LoadSheetWithFallback(sprites, InstalledSheetPath(), &loaded) != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_NO_DEFAULT_SPRITES, DefaultSheetPlaces().c_str());
    }
    return true;
}

}  // namespace

int WriteChangePicture(const ChangePicture& picture, const Field& field,
                       const std::vector<MarkedCell>& cells, std::FILE* out, std::FILE* err) {
    CSpriteSheet sprites;
    std::string sheetPath;
    if (!LoadSheet(picture.sprites, sprites, sheetPath, err)) {
        return EXIT_TROUBLE;
    }
    sprites.SetFrameSize(CELL_SIZE, CELL_SIZE);
    const auto image = std::make_unique<MapImage>();
    ComposeFieldImage(field, sprites, *image);
    MarkCells(cells, sprites, *image);

    std::vector<uint8_t> png;
    std::string error;
    if (!EncodeFieldPng(*image, picture.nScale, png, error)) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_ENCODE, picture.output.c_str(), error.c_str());
        return EXIT_TROUBLE;
    }
    // Nor over the sheet the default lookup found.
    std::vector<FileIdentity> inputs = picture.inputs;
    if (FileIdentity sheet; !sheetPath.empty() && IdentifyFile(sheetPath.c_str(), sheet)) {
        inputs.push_back(sheet);
    }
    return WriteOutputFile(png, picture.output, out, err, inputs);
}
