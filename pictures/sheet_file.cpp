#include "sheet_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "field.h"
#include "map_file.h"
#include "picture_texts.h"
#include "shared_texts.h"
#include "text_format.h"

namespace {

constexpr uint16_t BMP_SIGNATURE = 0x4D42;  // "BM"
constexpr uint16_t PNG_SIGNATURE = 0x5089;  // the first two bytes of every PNG file

constexpr SheetReadOutcome NOT_REGULAR_FILE{SheetReadResult::NotRegular, 0};

// What the system answered: 0 for read, else the errno of the failure.
SheetReadOutcome SheetError(int e) {
    return e == 0 ? SheetReadOutcome{} : SheetReadOutcome{SheetReadResult::SystemError, e};
}

// A C variadic function, since only one can carry the attribute that has the compiler check
// every call's arguments against its format.
const char* CompressionName(uint32_t compression) {
    switch (compression) {
        case 0:
            return TEXT_COMPRESSION_NONE;
        case 1:
            return "RLE8";
        case 2:
            return "RLE4";
        case 3:
            return "BI_BITFIELDS";
        case 4:
            return "JPEG";
        case 5:
            return "PNG";
        case 6:
            return "BI_ALPHABITFIELDS";
        default:
            return TEXT_COMPRESSION_UNKNOWN;
    }
}

std::string CompressionRule(uint32_t compression) {
    switch (compression) {
        case 1:
        case 2:
            return Printf(TEXT_RULE_RLE, CompressionName(compression));
        case 3:
        case 6:
            return TEXT_RULE_BITFIELDS;
        case 4:
        case 5:
            return Printf(TEXT_RULE_EMBEDDED, CompressionName(compression));
        default:
            return Printf(TEXT_RULE_COMPRESSION, compression);
    }
}

std::string BitCountRule(uint16_t bitCount) {
    switch (bitCount) {
        case 1:
        case 2:
        case 4:
            return Printf(TEXT_RULE_BITS_FEW, bitCount);
        case 16:
        case 32:
            return Printf(TEXT_RULE_BITS_DEEP, bitCount);
        default:
            return Printf(TEXT_RULE_BITS_OTHER, bitCount);
    }
}

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'".
std::string CharList(const std::vector<char>& chars) {
    std::string out;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0) {
            out += i + 1 == chars.size() ? " and " : ", ";
        }
        out += '\'';
        out += chars[i];
        out += '\'';
    }
    return out;
}

bool IsShortRead(SheetRefusal refusal) {
    switch (refusal) {
        case SheetRefusal::SHORT_HEADERS:
        case SheetRefusal::SHORT_INFO_HEADER:
        case SheetRefusal::SHORT_COLOUR_TABLE:
        case SheetRefusal::SHORT_GAP:
        case SheetRefusal::SHORT_PIXELS:
            return true;
        default:
            return false;
    }
}

}  // namespace

SheetReadOutcome OpenSheetInput(const std::string& path, std::FILE*& stream, uint64_t& nSize) {
    nSize = 0;
    stream = OpenRegularFile(path.c_str(), &nSize);
    if (stream != nullptr) {
        return {};
    }
    // The open names a folder, a FIFO or a device by EISDIR or EINVAL.
    return errno == EISDIR || errno == EINVAL ? NOT_REGULAR_FILE : SheetError(errno);
}

std::string ReadErrorText(const SheetReadOutcome& e) {
    if (e.result == SheetReadResult::NotRegular) {
        return TEXT_NOT_REGULAR;
    }
    if (e.nErrno == ENOMEM) {
        return TEXT_OUT_OF_MEMORY;
    }
    return std::strerror(e.nErrno);
}

SheetReadOutcome LoadSheetFile(const std::string& path, CSpriteSheet& sheet,
                               SheetLoadReport& report, uint64_t& nFileSize) {
    report = SheetLoadReport{};
    std::FILE* stream = nullptr;
    if (const SheetReadOutcome e = OpenSheetInput(path, stream, nFileSize); !e.Ok()) {
        return e;
    }
    errno = 0;
    sheet.LoadFrom(stream, &report);
    // A failed read is the disk's fault, not the file's: it is no verdict on the sheet.
    int e = 0;
    if (IsShortRead(report.refusal) && std::ferror(stream) != 0) {
        e = errno != 0 ? errno : EIO;
    } else if (report.refusal == SheetRefusal::NO_MEMORY) {
        e = ENOMEM;
    }
    std::fclose(stream);  // opened for reading only: nothing to lose on closing
    return SheetError(e);
}

std::string RefusalText(const SheetLoadReport& r) {
    std::string text;
    switch (r.refusal) {
        case SheetRefusal::NONE:
            return {};
        case SheetRefusal::SHORT_HEADERS:
            return TEXT_RULE_SHORT_HEADERS;
        case SheetRefusal::PLANES:
            text = Printf(TEXT_RULE_PLANES, r.nPlanes);
            break;
        case SheetRefusal::COMPRESSION:
            text = CompressionRule(r.nCompression);
            break;
        case SheetRefusal::BIT_COUNT:
            text = BitCountRule(r.nBitCount);
            break;
        case SheetRefusal::INFO_HEADER_SIZE:
            text = r.nInfoSize == 12 ? std::string(TEXT_RULE_CORE_HEADER)
                                     : Printf(TEXT_RULE_INFO_HEADER, r.nInfoSize);
            break;
        case SheetRefusal::WIDTH:
            text = r.nWidth > 0 ? TooLargeText(r.nWidth, 1)
                                : Printf(TEXT_RULE_NO_WIDTH, r.nWidth, SHEET_MAX_SIDE);
            break;
        case SheetRefusal::HEIGHT:
            // A negative height is a picture stored top row first; its size is the magnitude.
            text = r.nHeight == 0 ? Printf(TEXT_RULE_NO_HEIGHT, SHEET_MAX_SIDE)
                                  : TooLargeText(1, std::llabs(int64_t{r.nHeight}));
            break;
        case SheetRefusal::SHORT_INFO_HEADER:
            text = Printf(TEXT_RULE_SHORT_INFO, r.nInfoSize);
            break;
        case SheetRefusal::COLOUR_COUNT:
            text = Printf(TEXT_RULE_COLOURS, r.nClrUsed);
            break;
        case SheetRefusal::SHORT_COLOUR_TABLE:
            text = Printf(TEXT_RULE_SHORT_TABLE, r.nClrUsed == 0 ? 256U : r.nClrUsed);
            break;
        case SheetRefusal::SHORT_GAP:
            text = Printf(TEXT_RULE_SHORT_GAP, r.nOffBits);
            break;
        case SheetRefusal::SHORT_PIXELS: {
            const auto rows =
                static_cast<unsigned long long>(std::llabs(static_cast<long long>(r.nHeight)));
            const unsigned long long need = r.nRowsStart + r.nRowBytes * rows;
            text = Printf(TEXT_RULE_SHORT_PIXELS, static_cast<unsigned long long>(r.nRowsRead),
                          rows, need);
            break;
        }
        case SheetRefusal::NO_MEMORY:
            return TEXT_OUT_OF_MEMORY;
    }
    // The loader does not look at the signature, but a file that lacks it is seldom a BMP.
    if (r.nSignature == PNG_SIGNATURE) {
        text += TEXT_HINT_PNG;
    } else if (r.nSignature != BMP_SIGNATURE) {
        text += TEXT_HINT_NOT_BMP;
    }
    return text;
}

std::string HeaderFieldsText(const SheetLoadReport& r, uint64_t nFileSize) {
    // A PNG's bytes read as BMP fields are noise, and the hint already says what the file is.
    if (!r.bHeaders || r.nSignature == PNG_SIGNATURE) {
        return Printf(TEXT_SHEET_FILE_BYTES, static_cast<unsigned long long>(nFileSize));
    }
    std::string text = Printf(TEXT_SHEET_FIELDS, r.nWidth, r.nHeight, r.nBitCount, r.nCompression,
                              CompressionName(r.nCompression), r.nInfoSize, r.nClrUsed);
    if (r.nPlanes != 1) {
        text += Printf(TEXT_SHEET_PLANES_FIELD, r.nPlanes);
    }
    return text;
}

std::string TooLargeText(int64_t nWidth, int64_t nHeight) {
    if (nWidth > SHEET_MAX_SIDE) {
        return Printf(TEXT_RULE_WIDE, static_cast<long long>(nWidth), SHEET_MAX_SIDE);
    }
    if (nHeight > SHEET_MAX_SIDE) {
        return Printf(TEXT_RULE_HIGH, static_cast<long long>(nHeight), SHEET_MAX_SIDE);
    }
    return {};
}

std::string TooSmallText(int64_t nWidth, int64_t nHeight, bool bDrawn) {
    std::vector<std::string> parts;
    if (nWidth < SHEET_MIN_WIDTH) {
        std::string part = Printf(TEXT_SMALL_WIDTH, static_cast<int>(nWidth));
        if (bDrawn) {
            std::vector<std::string> effects;
            std::vector<char> missing;
            for (int32_t kind = 0; kind < KIND_COUNT; ++kind) {
                const int64_t left = int64_t{kind} * CELL_SIZE;
                if (nWidth <= left) {
                    missing.push_back(KIND_CHARS[static_cast<size_t>(kind)]);
                } else if (nWidth < left + CELL_SIZE) {
                    effects.push_back(
                        Printf(TEXT_SMALL_CUT, KIND_CHARS[static_cast<size_t>(kind)]));
                }
            }
            if (!missing.empty()) {
                effects.push_back(
                    Printf(missing.size() == 1 ? TEXT_SMALL_MISSING_ONE : TEXT_SMALL_MISSING,
                           CharList(missing).c_str()));
            }
            for (size_t i = 0; i < effects.size(); ++i) {
                part += i == 0 ? ": " : " and ";
                part += effects[i];
            }
        }
        parts.push_back(part);
    }
    if (nHeight < SHEET_MIN_HEIGHT) {
        std::string part = Printf(TEXT_SMALL_HEIGHT, static_cast<int>(nHeight));
        if (bDrawn) {
            part += std::string(": ") + TEXT_SMALL_ALL_CUT;
        }
        parts.push_back(part);
    }
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        text += i == 0 ? "" : "; ";
        text += parts[i];
    }
    return text;
}
