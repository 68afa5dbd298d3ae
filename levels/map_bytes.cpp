#include "map_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

namespace {

constexpr size_t FIRST_READ_BYTES = 4096;  // every map in the written form fits in one read
// The read's answer beside 0 and the errnos: negative, so that it is none of them.
constexpr int READ_TOO_LARGE = -1;

// Reads from fd into bytes until the end or the bound; bytes.size() is the count read.
int ReadAll(int fd, size_t nFirst, std::vector<uint8_t>& bytes) {
    size_t nUsed = 0;
    bytes.resize(nFirst);
    for (;;) {
        if (nUsed == bytes.size()) {
            if (bytes.size() == MAX_MAP_INPUT_BYTES) {
                bytes.resize(nUsed);
                return READ_TOO_LARGE;
            }
            bytes.resize(std::min(bytes.size() * 2, MAX_MAP_INPUT_BYTES));
        }
        const ssize_t n = read(fd, bytes.data() + nUsed, bytes.size() - nUsed);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            bytes.resize(nUsed);
            return err;
        }
        if (n == 0) {
            bytes.resize(nUsed);
            return 0;
        }
        nUsed += static_cast<size_t>(n);
    }
}

int ReadBytes(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    // No fstat: the reads themselves find the end (and a directory's EISDIR), and the bound holds
    // alike for files, pipes and devices, a file that grows meanwhile included. One read of the
    // first buffer takes any map; more come in reads of doubling size up to the bound.
    int err = 0;
    try {
        err = ReadAll(fd, FIRST_READ_BYTES, bytes);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        err = ENOMEM;
    }
    // Only a descriptor opened for reading: closing it cannot lose data, but it is still checked.
    if (close(fd) != 0 && err == 0) {
        err = errno;
    }
    return err;
}

}  // namespace

ReadOutcome ReadFileBytes(const char* path, std::vector<uint8_t>& bytes) {
    const int err = ReadBytes(path, bytes);
    if (err == READ_TOO_LARGE) {
        return {ReadResult::TooLarge, 0};
    }
    return err == 0 ? ReadOutcome{} : ReadOutcome{ReadResult::SystemError, err};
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
