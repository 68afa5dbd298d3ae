#include "map_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t FIRST_READ_BYTES = 4096;  // every map in the written form fits in one read

}  // namespace

int ReadFileBytes(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int err = 0;
    size_t nUsed = 0;
    bytes.resize(FIRST_READ_BYTES);
    for (;;) {
        if (nUsed == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = read(fd, bytes.data() + nUsed, bytes.size() - nUsed);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        nUsed += static_cast<size_t>(n);
    }
    bytes.resize(nUsed);
    // Only a descriptor opened for reading: closing it cannot lose data, but it is still checked.
    if (close(fd) != 0 && err == 0) {
        err = errno;
    }
    return err;
}

bool ReadMapBytes(const std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                  size_t& nCutOffset) {
    ClearField(field);
    read = MapRead::Whole;
    nCutOffset = 0;
    // The stream only reads; fmemopen merely wants a pointer it could write through, and one
    // that is not null even for an empty file.
    uint8_t empty = 0;
    void* pData = bytes.empty() ? &empty : const_cast<uint8_t*>(bytes.data());
    std::FILE* stream = fmemopen(pData, bytes.size(), "rb");
    if (stream == nullptr) {
        return false;
    }
    read = ReadMap(stream, field);
    if (read == MapRead::CutShort) {
        const long nPos = std::ftell(stream);
        nCutOffset = nPos > 0 ? static_cast<size_t>(nPos - 1) : 0;
    }
    std::fclose(stream);  // a read-only memory stream has nothing to lose on closing
    return true;
}

bool WrittenForm(const Field& field, std::array<uint8_t, MAP_FILE_BYTES>& text) {
    // One byte more than the form, so that the stream's own end can never cut it.
    std::array<char, MAP_FILE_BYTES + 1> buffer{};
    std::FILE* stream = fmemopen(buffer.data(), buffer.size(), "wb");
    if (stream == nullptr) {
        return false;
    }
    const bool bWritten = WriteMap(stream, field) && std::ftell(stream) == MAP_FILE_BYTES;
    const bool bClosed = std::fclose(stream) == 0;
    std::memcpy(text.data(), buffer.data(), text.size());
    return bWritten && bClosed;
}

bool IsWrittenForm(const std::vector<uint8_t>& bytes, const Field& field) {
    std::array<uint8_t, MAP_FILE_BYTES> text{};
    return bytes.size() == text.size() && WrittenForm(field, text) &&
           std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}
