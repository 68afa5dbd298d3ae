// korridon-map's own export and import: they hand the command to korridon-map-tiled, the same tool
// linked with the Tiled libraries (pugixml, zlib, libzstd), installed among the programs no user
// runs by name. Every other command thus starts without loading those libraries, and they stay
// shared, so that their security fixes reach the tool. The helper is found from the folder that
// holds the running program, as the sprite sheet is, never from the environment: whoever may
// replace it may replace korridon-map too.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "command_texts.h"
#include "commands.h"
#include "sheet_location.h"
#include "tiled_command_options.h"

namespace {

constexpr const char* HELPER_NAME = "korridon-map-tiled";

// The helper's absolute path, or empty when the running program's own path cannot be read.
std::string HelperPath() {
    const std::string folder = ProgramFolder();
    return folder.empty() ? std::string() : folder + KORRIDON_TILED_FROM_BIN + "/" + HELPER_NAME;
}

// Replaces this process with the helper running the command given by words, which spell every
// option as --name=value and end with "--" before the operands, so that no value or operand is
// read as anything else. Returns only when the helper could not be started.
int RunHelper(const char* command, const std::vector<std::string>& words, std::FILE* out,
              std::FILE* err) {
    const std::string helper = HelperPath();
    const int nError = helper.empty() ? errno : 0;
    if (!helper.empty()) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(helper.c_str()));  // NOLINT: execv takes char* const[]
        argv.push_back(const_cast<char*>(command));         // NOLINT
        for (const std::string& word : words) {
            argv.push_back(const_cast<char*>(word.c_str()));  // NOLINT
        }
        argv.push_back(nullptr);
        // Nothing is written yet; whatever a stream holds must not be lost or written twice.
        std::fflush(out);
        std::fflush(err);
        execv(helper.c_str(), argv.data());
    }
    const int nFailure = helper.empty() ? nError : errno;
    std::fprintf(err, "%s: ", TOOL_NAME);
    std::fprintf(err, TEXT_CANNOT_RUN_TILED, helper.empty() ? HELPER_NAME : helper.c_str(), command,
                 std::strerror(nFailure));
    return EXIT_TROUBLE;
}

}  // namespace

int RunExport(const ExportOptions& options, std::FILE* out, std::FILE* err) {
    std::vector<std::string> words{"--output=" + options.output};
    if (!options.sprites.empty()) {
        words.push_back("--sprites=" + options.sprites);
    }
    if (!options.tileset.empty()) {
        words.push_back("--tileset=" + options.tileset);
    }
    words.emplace_back("--");
    words.push_back(options.map);
    return RunHelper("export", words, out, err);
}

int RunImport(const ImportOptions& options, std::FILE* out, std::FILE* err) {
    std::vector<std::string> words{"--output=" + options.output};
    if (options.bForce) {
        words.emplace_back("--force");
    }
    words.emplace_back("--");
    words.push_back(options.input);
    return RunHelper("import", words, out, err);
}
