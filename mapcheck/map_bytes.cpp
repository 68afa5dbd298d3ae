#include "map_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <new>

namespace {

constexpr size_t FIRST_READ_BYTES = 4096;  // every map in the written form fits in one read
// The read's answer beside 0 and the errnos: negative, so that it is none of them.
constexpr int READ_TOO_LARGE = -1;

// One read of up to nRoom bytes into p, retried when interrupted; nRead is 0 at the end.
int ReadSome(int fd, uint8_t* p, size_t nRoom, size_t& nRead) {
    for (;;) {
        const ssize_t n = read(fd, p, nRoom);
        if (n >= 0) {
            nRead = static_cast<size_t>(n);
            return 0;
        }
        if (errno != EINTR) {
            nRead = 0;
            return errno;
        }
    }
}

// Reads the rest of fd after what bytes holds, until the end or the bound; bytes.size() is the
// count read.
int ReadAll(int fd, std::vector<uint8_t>& bytes) {
    size_t nUsed = bytes.size();
    for (;;) {
        if (nUsed == bytes.size()) {
            if (nUsed >= MAX_MAP_INPUT_BYTES) {
                return READ_TOO_LARGE;
            }
            bytes.resize(
                std::min(std::max(bytes.size() * 2, FIRST_READ_BYTES), MAX_MAP_INPUT_BYTES));
        }
        size_t n = 0;
        if (const int err = ReadSome(fd, bytes.data() + nUsed, bytes.size() - nUsed, n); err != 0) {
            bytes.resize(nUsed);
            return err;
        }
        if (n == 0) {
            bytes.resize(nUsed);
            return 0;
        }
        nUsed += n;
    }
}

int ReadBytes(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    // No fstat: the reads themselves find the end (and a directory's EISDIR), and the bound holds
    // alike for files, pipes and devices, a file that grows meanwhile included. The first read
    // goes into a buffer on the stack, left as it is: growing the vector to read into it would
    // first clear its bytes, which for a map file of a few hundred bytes cost more than the read.
    // Only what was read is copied; a longer input goes on in reads of doubling size.
    int err = 0;
    try {
        std::array<uint8_t, FIRST_READ_BYTES> first;
        size_t nFirst = 0;
        err = ReadSome(fd, first.data(), first.size(), nFirst);
        if (err == 0 && nFirst > 0) {
            bytes.assign(first.begin(), first.begin() + static_cast<ptrdiff_t>(nFirst));
            if (nFirst == first.size()) {
                err = ReadAll(fd, bytes);
            } else {
                // A short read may not be the end (a pipe, a file still growing): one more read
                // says.
                size_t nMore = 0;
                err = ReadSome(fd, first.data(), first.size(), nMore);
                bytes.insert(bytes.end(), first.begin(),
                             first.begin() + static_cast<ptrdiff_t>(nMore));
                if (err == 0 && nMore > 0) {
                    err = ReadAll(fd, bytes);
                }
            }
        }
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
