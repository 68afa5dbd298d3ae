#pragma once
// A sprite sheet file as the editor's loader sees it, and the plain words for why the loader
// refuses it or why it is smaller than the frames the editor draws.

#include <cstdint>
#include <cstdio>
#include <string>

#include "compose.h"
#include "sprite_sheet.h"

// The smallest sheet that holds the seven frames the editor draws: the tool strip's size.
constexpr int32_t SHEET_MIN_WIDTH = TOOL_IMAGE_WIDTH;
constexpr int32_t SHEET_MIN_HEIGHT = TOOL_IMAGE_HEIGHT;

// Why a sheet file could not be read: our own reason as an enum, the system's errno kept beside
// it (see WriteOutcome, write_file.h, for why a pair and not one int).
enum class SheetReadResult {
    Read,
    SystemError,  // nErrno: the errno of the step that failed (ENOMEM: memory for the picture)
    NotRegular,   // the path names something other than a regular file
};
struct SheetReadOutcome {
    SheetReadResult result = SheetReadResult::Read;
    int nErrno = 0;  // with SystemError; 0 otherwise
    bool Ok() const { return result == SheetReadResult::Read; }
};

// Opens path for reading when it is a regular file (a FIFO or device is never waited on).
// Read with stream set (the caller closes it), else why not.
SheetReadOutcome OpenSheetInput(const std::string& path, std::FILE*& stream, uint64_t& nSize);

// The words for why OpenSheetInput or LoadSheetFile could not read a file.
std::string ReadErrorText(const SheetReadOutcome& e);

// Loads path with the editor's own loader. Read when the loader gave its verdict (in report; the
// sheet holds the picture when it loaded), else why the file could not be read: opening, a read
// error, or no memory for the picture.
SheetReadOutcome LoadSheetFile(const std::string& path, CSpriteSheet& sheet,
                               SheetLoadReport& report, uint64_t& nFileSize);

// The rule a refused file broke, in plain words.
std::string RefusalText(const SheetLoadReport& report);
// The header fields that matter, or the file's size when the headers could not be read.
std::string HeaderFieldsText(const SheetLoadReport& report, uint64_t nFileSize);
// Why a picture of this size is larger than the loader reads; empty when it is not.
std::string TooLargeText(int64_t nWidth, int64_t nHeight);
// Why a picture of this size is too small for the seven frames; empty when it is not.
// bDrawn adds which frames the editor then draws cut or not at all.
std::string TooSmallText(int64_t nWidth, int64_t nHeight, bool bDrawn);
