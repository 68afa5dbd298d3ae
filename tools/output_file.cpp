#include "output_file.h"

#include <cerrno>
#include <cstring>

#include "commands.h"
#include "texts.h"

int WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& output, std::FILE* out,
                    std::FILE* err) {
    const bool bStdout = output == "-";
    std::FILE* stream = bStdout ? out : std::fopen(output.c_str(), "wb");
    int e = 0;
    if (stream == nullptr) {
        e = errno;
    } else {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
            std::fflush(stream) != 0) {
            e = errno != 0 ? errno : EIO;
        }
        if (!bStdout && std::fclose(stream) != 0 && e == 0) {
            e = errno;
        }
    }
    if (e == 0) {
        return EXIT_CLEAN;
    }
    if (!bStdout && stream != nullptr) {
        std::remove(
            output.c_str());  // a cut file is worse than none; nothing more to do if this fails
    }
    std::fprintf(err, "%s: ", TOOL_NAME);
    std::fprintf(err, TEXT_CANNOT_WRITE, bStdout ? TEXT_STDOUT_NAME : output.c_str(),
                 std::strerror(e));
    return EXIT_TROUBLE;
}
