#include "map_tool.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "png_writer.h"
#include "texts.h"

namespace {

int UsageError(std::FILE* err, const std::string& context, const std::string& what) {
    std::fprintf(err, TEXT_USAGE_ERROR, context.c_str(), what.c_str(), context.c_str());
    return EXIT_TROUBLE;
}

std::string Quoted(const char* format, std::string_view arg) {
    std::string text = format;
    const size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, arg);
}

int ShowText(std::FILE* out, std::FILE* err, const char* text) {
    if (std::fputs(text, out) < 0 || std::fflush(out) != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_WRITE, TEXT_STDOUT_NAME, std::strerror(errno));
        return EXIT_TROUBLE;
    }
    return EXIT_CLEAN;
}

bool ParseScale(std::string_view text, int32_t& nScale) {
    if (text.empty() || text.size() > 2) {
        return false;
    }
    int32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        n = n * 10 + (c - '0');
    }
    nScale = n;
    return n >= MIN_SCALE && n <= MAX_SCALE;
}

// The arguments after the command word, split into options and operands. "--" ends the options,
// so that a file whose name starts with "-" can still be named.
class CArguments {
  public:
    CArguments(int argc, const char* const* argv) {
        for (int i = 2; i < argc; ++i) {
            m_args.emplace_back(argv[i]);
        }
    }

    // Steps to the next argument; false at the end.
    bool Next() {
        if (m_nNext >= m_args.size()) {
            return false;
        }
        m_current = m_args[m_nNext++];
        if (!m_bOperandsOnly && m_current == "--") {
            m_bOperandsOnly = true;
            return Next();
        }
        return true;
    }
    bool IsOption() const {
        return !m_bOperandsOnly && m_current.size() > 1 && m_current[0] == '-';
    }
    const std::string& Current() const { return m_current; }

    // Whether the current argument is the option name, given as "NAME VALUE" or "NAME=VALUE"
    // (or "-oVALUE" for a one-letter name); sets bMissing when no value follows.
    bool TakeValue(std::string_view name, std::string& value, bool& bMissing) {
        if (m_current == name) {
            if (m_nNext >= m_args.size()) {
                bMissing = true;
                return true;
            }
            value = m_args[m_nNext++];
            return true;
        }
        const bool bShort = name.size() == 2;
        if (m_current.size() > name.size() && m_current.compare(0, name.size(), name) == 0 &&
            (bShort || m_current[name.size()] == '=')) {
            value = m_current.substr(name.size() + (bShort ? 0 : 1));
            return true;
        }
        return false;
    }

  private:
    std::vector<std::string> m_args;
    size_t m_nNext = 0;
    std::string m_current;
    bool m_bOperandsOnly = false;
};

int Check(CArguments& args, std::FILE* out, std::FILE* err) {
    const std::string context = std::string(TOOL_NAME) + " check";
    bool bQuiet = false;
    std::vector<std::string> files;
    while (args.Next()) {
        if (!args.IsOption()) {
            files.push_back(args.Current());
        } else if (args.Current() == "--help") {
            return ShowText(out, err, TEXT_HELP_CHECK);
        } else if (args.Current() == "--quiet") {
            bQuiet = true;
        } else {
            return UsageError(err, context, Quoted(TEXT_UNKNOWN_OPTION, args.Current()));
        }
    }
    if (files.empty()) {
        return UsageError(err, context, TEXT_NO_FILES);
    }
    return RunCheck(files, bQuiet, out, err);
}

int Normalize(CArguments& args, std::FILE* out, std::FILE* err) {
    const std::string context = std::string(TOOL_NAME) + " normalize";
    NormalizeOptions options;
    std::vector<std::string> files;
    while (args.Next()) {
        if (!args.IsOption()) {
            files.push_back(args.Current());
        } else if (args.Current() == "--help") {
            return ShowText(out, err, TEXT_HELP_NORMALIZE);
        } else if (args.Current() == "--check") {
            options.bCheck = true;
        } else if (args.Current() == "--force") {
            options.bForce = true;
        } else {
            return UsageError(err, context, Quoted(TEXT_UNKNOWN_OPTION, args.Current()));
        }
    }
    if (files.empty()) {
        return UsageError(err, context, TEXT_NO_FILES);
    }
    return RunNormalize(files, options, out, err);
}

int Render(CArguments& args, std::FILE* out, std::FILE* err) {
    const std::string context = std::string(TOOL_NAME) + " render";
    RenderOptions options;
    bool bMap = false;
    bool bOutput = false;
    while (args.Next()) {
        if (!args.IsOption()) {
            if (bMap) {
                return UsageError(err, context, Quoted(TEXT_EXTRA_MAP, args.Current()));
            }
            options.map = args.Current();
            bMap = true;
            continue;
        }
        if (args.Current() == "--help") {
            return ShowText(out, err, TEXT_HELP_RENDER);
        }
        std::string value;
        bool bMissing = false;
        const std::string option = args.Current();
        if (args.TakeValue("-o", value, bMissing) || args.TakeValue("--output", value, bMissing)) {
            options.output = value;
            bOutput = true;
        } else if (args.TakeValue("--sprites", value, bMissing)) {
            // An empty path would quietly stand for the default lookup.
            if (value.empty()) {
                return UsageError(err, context, Quoted(TEXT_MISSING_VALUE, "--sprites"));
            }
            options.sprites = value;
        } else if (args.TakeValue("--scale", value, bMissing)) {
            if (!bMissing && !ParseScale(value, options.nScale)) {
                return UsageError(err, context, Quoted(TEXT_BAD_SCALE, value));
            }
        } else {
            return UsageError(err, context, Quoted(TEXT_UNKNOWN_OPTION, option));
        }
        if (bMissing) {
            return UsageError(err, context, Quoted(TEXT_MISSING_VALUE, option));
        }
    }
    if (!bMap) {
        return UsageError(err, context, TEXT_NO_MAP);
    }
    if (!bOutput) {
        return UsageError(err, context, TEXT_NO_OUTPUT);
    }
    return RunRender(options, out, err);
}

}  // namespace

int RunMapTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc < 2) {
        return UsageError(err, TOOL_NAME, TEXT_NO_COMMAND);
    }
    const std::string_view command = argv[1];
    CArguments args(argc, argv);
    if (command == "--help") {
        return ShowText(out, err, TEXT_HELP);
    }
    if (command == "--version") {
        const std::string version = Quoted(TEXT_VERSION, KORRIDON_VERSION);
        return ShowText(out, err, version.c_str());
    }
    if (command == "check") {
        return Check(args, out, err);
    }
    if (command == "normalize") {
        return Normalize(args, out, err);
    }
    if (command == "render") {
        return Render(args, out, err);
    }
    if (command.size() > 1 && command[0] == '-') {
        return UsageError(err, TOOL_NAME, Quoted(TEXT_UNKNOWN_OPTION, command));
    }
    return UsageError(err, TOOL_NAME, Quoted(TEXT_UNKNOWN_COMMAND, command));
}
