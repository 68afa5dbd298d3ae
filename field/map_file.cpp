#include "map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

constexpr int BYTE_CR = 13;
constexpr int FIRST_CELL_BYTE = 32;

}  // namespace

uint8_t KindOfCellByte(uint8_t byte) {
    switch (byte) {
        case '.':
            return CELL_DOT;
        case 'P':
        case 'p':
            return CELL_P;
        case 'C':
        case 'c':
            return CELL_C;
        case '#':
            return CELL_HASH;
        case '!':
            return CELL_BANG;
        case '$':
            return CELL_DOLLAR;
        default:
            return CELL_EMPTY;
    }
}

namespace {

// ReadMap's loop, stopping with false at the nMaxBytes-th byte (none: SIZE_MAX).
bool ReadMapUpTo(std::FILE* stream, size_t nMaxBytes, Field& field, MapRead& read) {
    ClearField(field);
    read = MapRead::Whole;
    int32_t col = 0;
    // Every row from 13 on behaves alike, so the count stops there and never wraps.
    int32_t row = 0;
    size_t nRead = 0;
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
        if (++nRead >= nMaxBytes) {
            return false;
        }
        if (c == BYTE_CR) {
            col = 0;
            if (row < FIELD_ROWS) {
                ++row;
            }
            continue;
        }
        if (c < FIRST_CELL_BYTE) {
            continue;
        }
        if (col >= FIELD_COLS || row >= FIELD_ROWS) {
            read = MapRead::CutShort;
            return true;
        }
        field[static_cast<size_t>(row)][static_cast<size_t>(col)] =
            KindOfCellByte(static_cast<uint8_t>(c));
        ++col;
    }
    return true;
}

}  // namespace

MapRead ReadMap(std::FILE* stream, Field& field) {
    MapRead read = MapRead::Whole;
    static_cast<void>(ReadMapUpTo(stream, SIZE_MAX, field, read));
    return read;
}

bool ReadMapWithin(std::FILE* stream, size_t nMaxBytes, Field& field, MapRead& read) {
    Field result{};
    if (!ReadMapUpTo(stream, nMaxBytes, result, read)) {
        return false;
    }
    field = result;
    return true;
}

void FormatMap(const Field& field, char (&text)[MAP_FILE_BYTES]) {
    char* out = text;
    for (const auto& row : field) {
        for (uint8_t kind : row) {
            *out++ = KIND_CHARS[kind];
        }
        *out++ = '\r';
        *out++ = '\n';
    }
}

bool WriteMap(std::FILE* stream, const Field& field) {
    char text[MAP_FILE_BYTES];
    FormatMap(field, text);
    // A buffered stream reports a full disk only when it flushes, so the flush is part of the
    // answer.
    const bool bWritten = std::fwrite(text, 1, sizeof text, stream) == sizeof text;
    return bWritten && std::fflush(stream) == 0;
}

std::FILE* OpenRegularFile(const char* path, uint64_t* pSize) {
    // Opening a FIFO waits for a writer and opening a device may act on it, so anything but a
    // regular file is turned away by name first; the descriptor's own type settles it, since the
    // name may lead elsewhere by the time it is opened.
    struct stat st {};
    if (stat(path, &st) != 0) {
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    int err = 0;
    if (fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (err != 0) {
        close(fd);  // only opened: nothing to lose
        errno = err;
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        err = errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    if (pSize != nullptr) {
        *pSize = static_cast<uint64_t>(st.st_size);
    }
    return stream;
}
