/* The floor for whole-file readers such as `korridon-map check`: open, read to the end into one
 * reused buffer, close, for every file named, and nothing else. It prints how many files and
 * bytes it read, so that a run that read nothing shows.
 *   read_floor FILE...   exit 0, or 2 when a file could not be read */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    static char buffer[65536];
    long long nBytes = 0;
    int nFiles = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fprintf(stderr, "read_floor: %s: %s\n", argv[i], strerror(errno));
            return 2;
        }
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                fprintf(stderr, "read_floor: %s: %s\n", argv[i], strerror(errno));
                return 2;
            }
            if (n == 0) {
                break;
            }
            nBytes += n;
        }
        close(fd);
        ++nFiles;
    }
    printf("%d files, %lld bytes read\n", nFiles, nBytes);
    return 0;
}
