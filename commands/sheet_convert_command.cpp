#include <memory>
#include <new>

#include "bmp_writer.h"
#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "output_file.h"
#include "png_reader.h"
#include "sheet_commands.h"
#include "sheet_file.h"
#include "sprite_sheet.h"
#include "text_format.h"

namespace {

constexpr uint8_t BMP_START[2] = {'B', 'M'};

// Over black, the field's background: each channel weighed by the alpha, rounded. The RGBA rows
// become RGB rows in the same memory, since each pixel only moves towards the front.
void CompositeOverBlack(std::vector<uint8_t>& pixels, size_t nPixels) {
    for (size_t i = 0; i < nPixels; ++i) {
        const uint8_t* in = pixels.data() + i * 4;
        uint8_t* out = pixels.data() + i * 3;
        const unsigned alpha = in[3];
        const uint8_t r = static_cast<uint8_t>((in[0] * alpha + 127) / 255);
        const uint8_t g = static_cast<uint8_t>((in[1] * alpha + 127) / 255);
        const uint8_t b = static_cast<uint8_t>((in[2] * alpha + 127) / 255);
        out[0] = r;
        out[1] = g;
        out[2] = b;
    }
    pixels.resize(nPixels * 3);
}

int CannotRead(std::FILE* err, const std::string& path, const std::string& why) {
    std::fprintf(err, "%s: ", TOOL_NAME);
    std::fprintf(err, TEXT_CANNOT_READ, path.c_str(), why.c_str());
    return EXIT_TROUBLE;
}

}  // namespace

int RunSheetConvert(const SheetConvertOptions& options, std::FILE* out, std::FILE* err) {
    const std::string& input = options.input;
    std::FILE* stream = nullptr;
    uint64_t nFileSize = 0;
    if (const SheetReadOutcome e = OpenSheetInput(input, stream, nFileSize); !e.Ok()) {
        return CannotRead(err, input, ReadErrorText(e));
    }
    RgbaPicture picture;
    std::string error;
    const PngRead read =
        ReadPng(stream, nFileSize, {static_cast<uint32_t>(SHEET_MAX_SIDE), PNG_MAX_DECODED_BYTES},
                picture, error);
    uint8_t start[2] = {};
    const bool bBmp = read == PngRead::NOT_PNG && std::fseek(stream, 0, SEEK_SET) == 0 &&
                      std::fread(start, 1, 2, stream) == 2 && start[0] == BMP_START[0] &&
                      start[1] == BMP_START[1];
    std::fclose(stream);  // opened for reading only: nothing to lose on closing
    switch (read) {
        case PngRead::OK:
            break;
        case PngRead::NOT_PNG:
            std::fprintf(err, "%s: ", TOOL_NAME);
            if (bBmp) {
                std::fprintf(err, TEXT_CONVERT_IS_BMP, input.c_str());
            } else {
                std::fprintf(err, TEXT_CONVERT_NOT_PNG, input.c_str());
            }
            return EXIT_TROUBLE;
        case PngRead::BROKEN:
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_CONVERT_BAD_PNG, input.c_str(), error.c_str());
            return EXIT_TROUBLE;
        case PngRead::NO_MEMORY:
            return CannotRead(err, input, TEXT_OUT_OF_MEMORY);
        case PngRead::READ_ERROR:
            return CannotRead(err, input, error);
        case PngRead::TOO_LARGE:
            break;
    }

    // The size rules: what the editor's loader reads, and what its seven frames need.
    const int64_t width = picture.nWidth;
    const int64_t height = picture.nHeight;
    std::string rule;
    if (read == PngRead::TOO_LARGE) {
        rule = TooLargeText(width, height);
        if (rule.empty()) {
            const unsigned long long nDecoded =
                static_cast<unsigned long long>(picture.nWidth) * picture.nHeight * 4;
            rule = Printf(TEXT_CONVERT_DECODED, static_cast<long long>(width),
                          static_cast<long long>(height), nDecoded,
                          static_cast<unsigned long long>(PNG_MAX_DECODED_BYTES));
        }
    } else {
        rule = TooSmallText(width, height, false);
    }
    if (!rule.empty()) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CONVERT_REFUSED, input.c_str(), rule.c_str());
        return EXIT_FOUND;
    }

    std::vector<uint8_t> bmp;
    try {
        CompositeOverBlack(picture.rgba, static_cast<size_t>(width * height));
        bmp = EncodeBmp24(picture.nWidth, picture.nHeight, picture.rgba.data());
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_OUTPUT_CANNOT_WRITE, options.output.c_str(), TEXT_OUT_OF_MEMORY);
        return EXIT_TROUBLE;
    }
    return WriteOutputFile(bmp, options.output, out, err, InputIdentities({options.input}));
}

namespace {

constexpr OptionInfo SHEET_CONVERT_OPTIONS[] = {
    {"-o,--output", "OUT.bmp", "the BMP file to write; - writes to standard output",
     Completion::Sheet, "no output given (-o OUT.bmp, or -o - for standard output)"},
};
constexpr OperandInfo SHEET_CONVERT_OPERANDS[] = {{"PNG", Completion::Png}};

CommandRun BindSheetConvert(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<SheetConvertOptions>();
    AddValue(app, info, "--output", pOptions->output);
    return [pOptions](const std::vector<std::string>& pictures, std::FILE* out, std::FILE* err) {
        SheetConvertOptions options = *pOptions;
        options.input = pictures.front();
        return RunSheetConvert(options, out, err);
    };
}

}  // namespace

extern const CommandInfo SHEET_CONVERT_COMMAND = {
    "sheet convert",
    "PNG -o OUT.bmp",
    "make a sheet the editor loads from a PNG picture",
    "Reads a PNG picture of any kind (palette, grey, RGB, with or without alpha, 1 to 16 bits)\n"
    "and writes it as a 24-bit BMP that the editor loads, alpha composited over black, the\n"
    "field's background. Samples are taken as stored: gamma and colour profiles are not applied.",
    SHEET_CONVERT_OPTIONS,
    SHEET_CONVERT_OPERANDS,
    "0 when the sheet was written, 1 when the picture is smaller than 112 x 16, wider or\n"
    "higher than 16384 or more than 64 MiB decoded, 2 when a file could not be read or written.",
    BindSheetConvert,
};
