#include "tiled_layer_data.h"

#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <memory>
#include <utility>

#include "tiled_texts.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int32_t Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

bool Inflate(const std::vector<uint8_t>& input, bool bGzip, std::vector<uint8_t>& output,
             std::string& error) {
    z_stream stream{};
    // 15 window bits with a zlib header; 16 more ask for a gzip header instead.
    if (inflateInit2(&stream, bGzip ? 15 + 16 : 15) != Z_OK) {
        error = TEXT_TILED_INFLATE_FAILED;
        return false;
    }
    // One byte more than a layer holds: filling it proves the data is too large.
    output.assign(TILED_LAYER_BYTES + 1, 0);
    stream.next_in = const_cast<Bytef*>(input.data());  // zlib does not write its input
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    int result = Z_OK;
    while (result == Z_OK && stream.avail_out > 0) {
        result = inflate(&stream, Z_NO_FLUSH);
    }
    const size_t nOut = output.size() - stream.avail_out;
    const bool bTrailing = stream.avail_in > 0;
    inflateEnd(&stream);
    if (nOut > TILED_LAYER_BYTES) {
        error = TEXT_TILED_TOO_LARGE;
        return false;
    }
    if (result != Z_STREAM_END) {
        error = result == Z_DATA_ERROR || result == Z_NEED_DICT ? TEXT_TILED_CORRUPT_STREAM
                                                                : TEXT_TILED_TRUNCATED_STREAM;
        return false;
    }
    if (bTrailing) {
        error = TEXT_TILED_TRAILING_DATA;
        return false;
    }
    output.resize(nOut);
    return true;
}

struct ZstdFree {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

bool Unzstd(const std::vector<uint8_t>& input, std::vector<uint8_t>& output, std::string& error) {
    const unsigned long long nDeclared = ZSTD_getFrameContentSize(input.data(), input.size());
    if (nDeclared != ZSTD_CONTENTSIZE_UNKNOWN && nDeclared != ZSTD_CONTENTSIZE_ERROR &&
        nDeclared > TILED_LAYER_BYTES) {
        error = TEXT_TILED_TOO_LARGE;
        return false;
    }
    const std::unique_ptr<ZSTD_DCtx, ZstdFree> context(ZSTD_createDCtx());
    if (!context) {
        error = TEXT_TILED_INFLATE_FAILED;
        return false;
    }
    // One call into a buffer of the bound: the decoder then uses that buffer as its window, so a
    // frame that claims a large window allocates nothing for it, and output past the bound is
    // the error dstSize_tooSmall, reached without decoding further.
    output.assign(TILED_LAYER_BYTES + 1, 0);
    const size_t result = ZSTD_decompressDCtx(context.get(), output.data(), output.size(),
                                              input.data(), input.size());
    if (ZSTD_isError(result)) {
        switch (ZSTD_getErrorCode(result)) {
            case ZSTD_error_dstSize_tooSmall:
                error = TEXT_TILED_TOO_LARGE;
                break;
            case ZSTD_error_srcSize_wrong:
                error = TEXT_TILED_TRUNCATED_STREAM;
                break;
            default:
                error = TEXT_TILED_CORRUPT_STREAM;
                break;
        }
        return false;
    }
    if (result > TILED_LAYER_BYTES) {
        error = TEXT_TILED_TOO_LARGE;
        return false;
    }
    output.resize(result);
    return true;
}

}  // namespace

bool ParseLayerCsv(std::string_view text, LayerGids& gids, int32_t& nLine, std::string& error) {
    size_t nCount = 0;
    size_t i = 0;
    nLine = 0;
    auto skipSpace = [&] {
        while (i < text.size() && IsSpace(text[i])) {
            nLine += text[i] == '\n' ? 1 : 0;
            ++i;
        }
    };
    skipSpace();
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            error = TEXT_TILED_CSV_NOT_A_NUMBER;
            return false;
        }
        uint64_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + static_cast<uint64_t>(text[i] - '0');
            if (value > UINT32_MAX) {
                error = TEXT_TILED_CSV_TOO_BIG;
                return false;
            }
            ++i;
        }
        if (nCount == gids.size()) {
            error = TEXT_TILED_TOO_MANY_CELLS;
            return false;
        }
        gids[nCount++] = static_cast<uint32_t>(value);
        skipSpace();
        if (i < text.size()) {
            if (text[i] != ',') {
                error = TEXT_TILED_CSV_NOT_A_NUMBER;
                return false;
            }
            ++i;
            skipSpace();
        }
    }
    if (nCount != gids.size()) {
        error = TEXT_TILED_TOO_FEW_CELLS;
        return false;
    }
    return true;
}

bool DecodeBase64(std::string_view text, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    uint32_t nBits = 0;
    int32_t nHave = 0;
    int32_t nPadding = 0;
    for (char c : text) {
        if (IsSpace(c)) {
            continue;
        }
        if (c == '=') {
            ++nPadding;
            continue;
        }
        const int32_t value = Base64Value(c);
        if (value < 0 || nPadding > 0) {
            error = TEXT_TILED_BAD_BASE64;
            return false;
        }
        nBits = (nBits << 6) | static_cast<uint32_t>(value);
        if (++nHave == 4) {
            bytes.push_back(static_cast<uint8_t>(nBits >> 16));
            bytes.push_back(static_cast<uint8_t>(nBits >> 8));
            bytes.push_back(static_cast<uint8_t>(nBits));
            nBits = 0;
            nHave = 0;
        }
    }
    // The last group: two or three characters, padded or not, carry one or two bytes.
    if (nHave == 1 || nPadding > 2 || (nPadding > 0 && nHave + nPadding != 4)) {
        error = TEXT_TILED_BAD_BASE64;
        return false;
    }
    if (nHave == 2) {
        bytes.push_back(static_cast<uint8_t>(nBits >> 4));
    } else if (nHave == 3) {
        bytes.push_back(static_cast<uint8_t>(nBits >> 10));
        bytes.push_back(static_cast<uint8_t>(nBits >> 2));
    }
    return true;
}

bool DecompressLayer(std::vector<uint8_t> input, LayerCompression compression,
                     std::vector<uint8_t>& output, std::string& error) {
    switch (compression) {
        case LayerCompression::None:
            output = std::move(input);
            return true;
        case LayerCompression::Zlib:
            return Inflate(input, false, output, error);
        case LayerCompression::Gzip:
            return Inflate(input, true, output, error);
        case LayerCompression::Zstd:
            return Unzstd(input, output, error);
    }
    return false;
}

bool DecodeLayerBase64(std::string_view text, LayerCompression compression, LayerGids& gids,
                       std::string& error) {
    std::vector<uint8_t> packed;
    if (!DecodeBase64(text, packed, error)) {
        return false;
    }
    std::vector<uint8_t> raw;
    if (!DecompressLayer(std::move(packed), compression, raw, error)) {
        return false;
    }
    if (raw.size() != TILED_LAYER_BYTES) {
        error = raw.size() > TILED_LAYER_BYTES ? TEXT_TILED_TOO_LARGE : TEXT_TILED_TOO_SMALL;
        return false;
    }
    for (size_t i = 0; i < gids.size(); ++i) {
        gids[i] = uint32_t{raw[i * 4]} | uint32_t{raw[i * 4 + 1]} << 8 |
                  uint32_t{raw[i * 4 + 2]} << 16 | uint32_t{raw[i * 4 + 3]} << 24;
    }
    return true;
}
