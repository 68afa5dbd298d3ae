#pragma once
// A FIFO fed from a thread in pieces no longer than one page, as a pipe from another program
// delivers its bytes: whoever reads it needs many reads.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class FifoWriter {
  public:
    // Makes the FIFO at path and starts writing bytes into it, nRepeat times over; the write
    // stops early when the reader closes its end.
    FifoWriter(const std::string& path, std::vector<uint8_t> bytes, size_t nRepeat = 1)
        : m_path(path), m_bytes(std::move(bytes)) {
        signal(SIGPIPE, SIG_IGN);  // a write after the reader left fails with EPIPE instead
        m_bMade = mkfifo(path.c_str(), 0600) == 0;
        if (m_bMade) {
            m_thread = std::thread([this, nRepeat] { Write(nRepeat); });
        }
    }
    ~FifoWriter() { Join(); }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    bool Made() const { return m_bMade; }

    // Waits for the writer; returns how many bytes the pipe took from it.
    uint64_t Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_nWritten;
    }

  private:
    void Write(size_t nRepeat) {
        const int fd = open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // One page of pipe: the reader gets at most that much a read.
        fcntl(fd, F_SETPIPE_SZ, 4096);
        for (size_t i = 0; i < nRepeat; ++i) {
            size_t nDone = 0;
            while (nDone < m_bytes.size()) {
                const ssize_t n = write(fd, m_bytes.data() + nDone, m_bytes.size() - nDone);
                if (n <= 0) {
                    close(fd);
                    return;  // EPIPE once the reader is gone
                }
                nDone += static_cast<size_t>(n);
                m_nWritten += static_cast<uint64_t>(n);
            }
        }
        close(fd);
    }

    std::string m_path;
    std::vector<uint8_t> m_bytes;
    bool m_bMade = false;
    uint64_t m_nWritten = 0;
    std::thread m_thread;
};
