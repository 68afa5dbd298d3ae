#pragma once
// Finding the sprite sheet: the one in the current directory first, as level folders carry their
// own, then the one installed with the program (a desktop launch starts in the home folder).

#include <string>

#include "sprite_sheet.h"

constexpr const char* SHEET_FILE_NAME = "sprite.bmp";

// The sheet in the installed data folder, found from the folder that holds the running
// executable (../share/korridon-editor/sprite.bmp from bin/ by default); empty when the
// executable's own path cannot be read.
std::string InstalledSheetPath();
// The folder that holds the running executable, with its slash; empty when its path cannot be
// read.
std::string ProgramFolder();

// Loads SHEET_FILE_NAME from the current directory, else the installed sheet. Returns 0 when
// either was loaded (its path in *pLoadedFrom when given), 1 when the sheet stays without a
// picture.
int32_t LoadSheetWithFallback(CSpriteSheet& sheet,
                              const std::string& installed = InstalledSheetPath(),
                              std::string* pLoadedFrom = nullptr);

// The places LoadSheetWithFallback tries, as a message names them: "./sprite.bmp, INSTALLED".
std::string DefaultSheetPlaces();
