#include "png_reader.h"

// libpng's full interface, since its simplified one applies gamma and composites in linear
// light, and an artist's pixel values must arrive as they were drawn.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr size_t SIGNATURE_BYTES = 8;
constexpr size_t RGBA_BYTES = 4;
// Deflate never makes more than 1032 bytes of one, so a file this many times smaller than its
// stored rows cannot hold them; refusing it first keeps a 100-byte file from taking a gigabyte.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;

constexpr size_t CHUNK_HEADER_BYTES = 8;  // length and type
constexpr size_t CHUNK_CRC_BYTES = 4;
constexpr png_uint_32 PNG_MAX_CHUNK_LENGTH = 0x7FFFFFFF;

// libpng reports errors by calling back and leaves through longjmp; the message is kept here.
// Between the file and libpng stands a filter of chunks: libpng is handed only the chunks the
// picture needs, and the others are passed over in the file by seeking, unread.
struct ReadState {
    std::FILE* stream = nullptr;
    int nReadErrno = 0;      // set when the stream itself failed
    bool bRowsRead = false;  // every row is in; what is left is the chunks up to IEND
    char message[256] = {};
    // The chunk being handed to libpng: its header, read ahead to judge it, then what is left
    // of its data and checksum in the file. Both empty: the next read starts a chunk.
    uint8_t header[CHUNK_HEADER_BYTES] = {};
    size_t nHeaderHanded = CHUNK_HEADER_BYTES;
    uint64_t nChunkLeft = 0;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {
    // Warnings (a bad ancillary chunk, say) do not stop the picture; nothing to say about them.
}

[[noreturn]] void OnShortRead(png_structp png, ReadState& state) {
    if (std::ferror(state.stream) != 0) {
        state.nReadErrno = errno != 0 ? errno : EIO;
    }
    png_error(png, state.bRowsRead ? "the file ends before its IEND chunk"
                                   : "the file ends before the picture does");
}

void ReadExactly(png_structp png, ReadState& state, uint8_t* data, size_t count) {
    errno = 0;
    if (std::fread(data, 1, count, state.stream) != count) {
        OnShortRead(png, state);
    }
}

// Whether libpng is handed the chunk: the critical ones (IHDR, PLTE, IDAT, IEND, and any other,
// which libpng refuses) and tRNS, the one ancillary chunk that changes the pixels. Text,
// profiles, EXIF and the rest change nothing here. A length or type that is not a chunk's goes
// to libpng too, to be refused in its words.
bool ChunkIsNeeded(const uint8_t* header) {
    const png_uint_32 length = png_get_uint_32(header);
    const uint8_t* type = header + 4;
    const auto isLetter = [](uint8_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    if (length > PNG_MAX_CHUNK_LENGTH || !std::all_of(type, type + 4, isLetter)) {
        return true;
    }
    return (type[0] & 0x20) == 0 || std::memcmp(type, "tRNS", 4) == 0;
}

// Passes over n bytes of the stream. A file is seeked through, so a chunk's size costs nothing;
// a stream that cannot seek (a pipe) can only be read through, a block at a time into one
// buffer, so its time grows with the chunk and its memory does not. A seek past the end is
// found as the file's end at the next read.
void PassOver(png_structp png, ReadState& state, uint64_t n) {
    if (fseeko(state.stream, static_cast<off_t>(n), SEEK_CUR) == 0) {
        return;
    }
    uint8_t block[64 * 1024];
    while (n > 0) {
        const size_t nBlock = static_cast<size_t>(std::min<uint64_t>(n, sizeof block));
        ReadExactly(png, state, block, nBlock);
        n -= nBlock;
    }
}

void OnRead(png_structp png, png_bytep data, size_t count) {
    auto& state = *static_cast<ReadState*>(png_get_io_ptr(png));
    while (count > 0) {
        if (state.nHeaderHanded < CHUNK_HEADER_BYTES) {
            const size_t n = std::min(count, CHUNK_HEADER_BYTES - state.nHeaderHanded);
            std::memcpy(data, state.header + state.nHeaderHanded, n);
            state.nHeaderHanded += n;
            data += n;
            count -= n;
        } else if (state.nChunkLeft > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(count, state.nChunkLeft));
            ReadExactly(png, state, data, n);
            state.nChunkLeft -= n;
            data += n;
            count -= n;
        } else {
            // A chunk starts: its header says whether libpng needs it.
            ReadExactly(png, state, state.header, CHUNK_HEADER_BYTES);
            const uint64_t nRest = uint64_t{png_get_uint_32(state.header)} + CHUNK_CRC_BYTES;
            if (ChunkIsNeeded(state.header)) {
                state.nHeaderHanded = 0;
                state.nChunkLeft = nRest;
            } else {
                PassOver(png, state, nRest);
            }
        }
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
    // The chunks that reach libpng are those the picture needs (OnRead passes over the others
    // unread); should any other come, it is dropped, not kept. An unknown critical chunk is
    // still an error.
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
