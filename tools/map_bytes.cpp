#include "map_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
    // An empty stream reads as the cleared field; glibc's fmemopen may refuse a size of 0.
    if (bytes.empty()) {
        return true;
    }
    // The stream only reads; fmemopen merely wants a pointer it could write through.
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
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
