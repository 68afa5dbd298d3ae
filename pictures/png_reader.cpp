#include "png_reader.h"

// libpng's full interface, since its simplified one applies gamma and composites in linear
// light, and an artist's pixel values must arrive as they were drawn.
#include <png.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr size_t SIGNATURE_BYTES = 8;
constexpr size_t RGBA_BYTES = 4;
// Deflate never makes more than 1032 bytes of one, so a file this many times smaller than its
// stored rows cannot hold them; refusing it first keeps a 100-byte file from taking a gigabyte.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;

// libpng reports errors by calling back and leaves through longjmp; the message is kept here.
struct ReadState {
    std::FILE* stream = nullptr;
    int nReadErrno = 0;      // set when the stream itself failed
    bool bRowsRead = false;  // every row is in; what is left is the chunks up to IEND
    char message[256] = {};
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {
    // Warnings (a bad ancillary chunk, say) do not stop the picture; nothing to say about them.
}

void OnRead(png_structp png, png_bytep data, size_t count) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fread(data, 1, count, state->stream) != count) {
        if (std::ferror(state->stream) != 0) {
            state->nReadErrno = errno != 0 ? errno : EIO;
        }
        png_error(png, state->bRowsRead ? "the file ends before its IEND chunk"
                                        : "the file ends before the picture does");
    }
}

// Everything libpng may leave through longjmp runs here, where no object with a destructor lives
// between the setjmp and any call into libpng; picture is the caller's.
PngRead ReadPicture(png_structp png, png_infop info, const PngLimits& limits, uint64_t nFileBytes,
                    ReadState& state, RgbaPicture& picture) {
    // libpng's one way out of an error; nothing here needs a destructor run.
    if (setjmp(png_jmpbuf(png)) != 0) {  // NOLINT(cert-err52-cpp)
        return PngRead::BROKEN;
    }
    png_set_sig_bytes(png, SIGNATURE_BYTES);
    // Any size a PNG can give reaches the limits below, which name it, rather than libpng's
    // default of a million pixels a side, which would leave only its own words.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Text, profiles and the other ancillary chunks are skipped: nothing here uses them, and
    // libpng would otherwise keep up to 1000 of them, each up to 8 MB decompressed, from a file
    // of a few megabytes. An unknown critical chunk is still an error.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    picture.nWidth = width;
    picture.nHeight = height;
    // PNG sides are below 2^31, so the product cannot overflow.
    if (width > limits.nMaxSide || height > limits.nMaxSide ||
        uint64_t{width} * height > limits.nMaxDecodedBytes / RGBA_BYTES) {
        return PngRead::TOO_LARGE;
    }
    // The rows as stored, before any conversion: a lower bound of what the data inflates to.
    if (uint64_t{height} * png_get_rowbytes(png, info) > DEFLATE_MAX_RATIO * nFileBytes) {
        png_error(png, "the file is too short to hold a picture of its size");
    }
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    const bool bTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (bTransparency) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_scale_16(png);  // rounds, where stripping the low byte would not
    }
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(png);
    }
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !bTransparency) {
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t{width} * RGBA_BYTES;
    if (png_get_rowbytes(png, info) != rowBytes || png_get_channels(png, info) != RGBA_BYTES ||
        png_get_bit_depth(png, info) != 8) {
        png_error(png, "unexpected layout after conversion");
    }
    {
        std::vector<uint8_t>& rgba = picture.rgba;
        try {
            rgba.assign(rowBytes * height, 0);
        } catch (const std::bad_alloc&) {
            return PngRead::NO_MEMORY;
        }
    }
    uint8_t* rows = picture.rgba.data();
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, rows + size_t{y} * rowBytes, nullptr);
        }
    }
    // Reading to IEND checks the chunks after the picture, their checksums included; a file cut
    // after its last row may have lost more than its end, so it is not taken as whole.
    state.bRowsRead = true;
    png_read_end(png, nullptr);
    return PngRead::OK;
}

}  // namespace

PngRead ReadPng(std::FILE* stream, uint64_t nFileBytes, const PngLimits& limits,
                RgbaPicture& picture, std::string& error) {
    picture = RgbaPicture{};
    error.clear();
    uint8_t signature[SIGNATURE_BYTES];
    errno = 0;
    const size_t got = std::fread(signature, 1, sizeof signature, stream);
    if (got != sizeof signature && std::ferror(stream) != 0) {
        error = std::strerror(errno != 0 ? errno : EIO);
        return PngRead::READ_ERROR;
    }
    if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        return PngRead::NOT_PNG;
    }
    ReadState state;
    state.stream = stream;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (png == nullptr) {
        return PngRead::NO_MEMORY;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PngRead::NO_MEMORY;
    }
    png_set_read_fn(png, &state, OnRead);
    PngRead result = ReadPicture(png, info, limits, nFileBytes, state, picture);
    png_destroy_read_struct(&png, &info, nullptr);
    if (state.nReadErrno != 0) {
        result = PngRead::READ_ERROR;
        error = std::strerror(state.nReadErrno);
    } else if (result == PngRead::BROKEN) {
        error = state.message;
    }
    if (result != PngRead::OK && result != PngRead::TOO_LARGE) {
        picture.rgba.clear();
    }
    return result;
}
