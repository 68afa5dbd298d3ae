#include "output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "exit_status.h"
#include "map_file.h"
#include "output_texts.h"
#include "shared_texts.h"

namespace {

// /dev/stdout and its like where standard output is a file: written as "-" is, into what the
// shell opened (it may append), not replaced behind its back. Only the decision looks at the
// name; the bytes go to the stream already open.
bool IsStreamsFile(std::FILE* stream, const std::string& output) {
    struct stat st {};
    struct stat streamSt {};
    const int fd = fileno(stream);
    return fd >= 0 && fstat(fd, &streamSt) == 0 && stat(output.c_str(), &st) == 0 &&
           streamSt.st_dev == st.st_dev && streamSt.st_ino == st.st_ino;
}

int WriteStream(const std::vector<uint8_t>& bytes, std::FILE* stream) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
        std::fflush(stream) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

// Says why path was not written (bSave: "cannot save", the map commands' word).
void Report(std::FILE* err, bool bSave, const std::string& path, const WriteOutcome& e,
            const std::string& refusedLink, bool bRead) {
    std::fprintf(err, "%s: ", TOOL_NAME);
    if (e.result == WriteResult::LinkRefused) {
        std::fprintf(err, TEXT_LINK_NOT_FOLLOWED, refusedLink.c_str());
        return;
    }
    const char* szWhy = nullptr;
    switch (e.result) {
        case WriteResult::FileChanged:
            szWhy = bRead ? TEXT_CHANGED_SINCE_READ : TEXT_CHANGED_WHILE_WRITING;
            break;
        case WriteResult::IsInput:
            szWhy = TEXT_OUTPUT_IS_INPUT;
            break;
        case WriteResult::Planted:
            szWhy = TEXT_PLANTED;
            break;
        default:
            szWhy = std::strerror(e.nErrno);
            break;
    }
    if (bSave) {
        std::fprintf(err, TEXT_CANNOT_SAVE, path.c_str(), szWhy);
    } else {
        std::fprintf(err, TEXT_OUTPUT_CANNOT_WRITE, path.c_str(), szWhy);
    }
}

}  // namespace

std::vector<FileIdentity> InputIdentities(const std::vector<std::string>& paths) {
    std::vector<FileIdentity> identities;
    for (const std::string& path : paths) {
        FileIdentity identity;
        if (IdentifyFile(path.c_str(), identity)) {
            identities.push_back(identity);
        }
    }
    return identities;
}

bool RefusedAsInput(const std::string& output, std::span<const FileIdentity> inputs, bool bSave,
                    std::FILE* err) {
    struct stat st {};
    if (output == "-" || stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    for (const FileIdentity& input : inputs) {
        if (input.device == st.st_dev && input.inode == st.st_ino) {
            Report(err, bSave, output, {WriteResult::IsInput, 0}, std::string(), false);
            return true;
        }
    }
    return false;
}

int WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& output, std::FILE* out,
                    std::FILE* err, std::span<const FileIdentity> inputs) {
    WriteOutcome e;
    std::string refusedLink;
    if (output == "-" || IsStreamsFile(out, output)) {
        e = ErrnoOutcome(WriteStream(bytes, out));
    } else {
        WriteRules rules;
        rules.inputs = inputs;
        rules.bSpecialFilesDirectly = true;
        rules.pRefusedLink = &refusedLink;
        e = WriteFileSafely(output.c_str(), bytes, rules);
    }
    if (e.Ok()) {
        return EXIT_CLEAN;
    }
    Report(err, false, output == "-" ? TEXT_STDOUT_NAME : output, e, refusedLink, false);
    return EXIT_TROUBLE;
}

int SaveMapTo(const std::string& path, const Field& field, const FileOrigin* pOrigin,
              std::FILE* err, std::span<const FileIdentity> inputs) {
    std::string refusedLink;
    if (const WriteOutcome e = SaveMapFile(path.c_str(), field, pOrigin, inputs, &refusedLink);
        !e.Ok()) {
        Report(err, true, path, e, refusedLink, pOrigin != nullptr);
        return EXIT_TROUBLE;
    }
    return EXIT_CLEAN;
}

int SaveMapOutput(const std::string& target, const Field& field, const FileOrigin* pOrigin,
                  std::FILE* out, std::FILE* err, std::span<const FileIdentity> inputs) {
    if (target == "-") {
        char text[MAP_FILE_BYTES];
        FormatMap(field, text);
        return WriteOutputFile(std::vector<uint8_t>(text, text + sizeof text), target, out, err);
    }
    return SaveMapTo(target, field, pOrigin, err, inputs);
}

int FlushOut(std::FILE* out, std::FILE* err) {
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_OUTPUT_CANNOT_WRITE, TEXT_STDOUT_NAME,
                     std::strerror(errno != 0 ? errno : EIO));
        return EXIT_TROUBLE;
    }
    return EXIT_CLEAN;
}
