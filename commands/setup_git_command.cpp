// korridon-map setup-git: the level files marked in .gitattributes and the merge and diff drivers
// set in the repository's config, so that git neither converts a level's line ends nor merges
// and compares it line by line.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "output_file.h"
#include "text_format.h"
#include "write_file.h"

namespace {

// What git prints here is a path, a few config values or an error: far below this. More is
// read and dropped, so that git never blocks on a full pipe.
constexpr size_t MAX_GIT_OUTPUT = size_t{64} << 10;
// A .gitattributes longer than this is no hand-written one; it is refused rather than held.
constexpr size_t MAX_ATTRIBUTES_BYTES = size_t{1} << 20;

constexpr const char* DEFAULT_PATTERN = "*.txt";
constexpr const char* ATTRIBUTES = "-text merge=korridon diff=korridon";

struct ConfigEntry {
    const char* key;
    const char* value;
};
// The README and the man page give the same lines as git config commands.
constexpr ConfigEntry CONFIG[] = {
    {"merge.korridon.name", "Korridon levels, cell by cell"},
    {"merge.korridon.driver", "korridon-map merge --name=%P -- %O %A %B"},
    {"diff.korridon.command", "korridon-map diff --"},
    {"difftool.korridon.cmd", "korridon-map diff -- \"$LOCAL\" \"$REMOTE\""},
};

struct GitRun {
    int status = -1;  // git's exit status; -1 when it could not be run or did not exit
    std::string out;
    std::string err;
};

class CDescriptor {
  public:
    CDescriptor() = default;
    explicit CDescriptor(int fd) : m_fd(fd) {}
    ~CDescriptor() { Reset(); }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }
    int* Put() { return &m_fd; }
    void Reset() {
        if (m_fd >= 0) {
            close(m_fd);  // read ends and /dev/null: nothing written is lost
            m_fd = -1;
        }
    }

  private:
    int m_fd = -1;
};

// Drains both pipes to their ends, keeping at most MAX_GIT_OUTPUT of each.
void ReadBoth(int outFd, int errFd, GitRun& run) {
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int nOpen = 2;
    char buffer[4096];
    while (nOpen > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                fds[i].fd = -1;
                --nOpen;
                continue;
            }
            std::string& text = *texts[i];
            text.append(buffer, std::min(static_cast<size_t>(n), MAX_GIT_OUTPUT - text.size()));
        }
    }
}

// All of text to fd, however little each write takes; what will not go is dropped, as the child
// that says it, about to exit, has no one else to tell.
void WriteAllOrDrop(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
}

// Runs git with the arguments as they are, found on PATH by execvp: no shell sees them.
GitRun Git(const std::vector<std::string>& args) {
    GitRun run;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("git"));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    CDescriptor outPipe[2];
    CDescriptor errPipe[2];
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        run.err = std::strerror(errno);
        return run;
    }
    *outPipe[0].Put() = fds[0];
    *outPipe[1].Put() = fds[1];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        run.err = std::strerror(errno);
        return run;
    }
    *errPipe[0].Put() = fds[0];
    *errPipe[1].Put() = fds[1];
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        run.err = std::strerror(errno);
        return run;
    }
    if (pid == 0) {
        const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nullFd < 0 || dup2(nullFd, 0) < 0 || dup2(outPipe[1].Get(), 1) < 0 ||
            dup2(errPipe[1].Get(), 2) < 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        const char* szWhy = std::strerror(errno);
        WriteAllOrDrop(2, "git: ");
        WriteAllOrDrop(2, szWhy);
        _exit(127);
    }
    outPipe[1].Reset();
    errPipe[1].Reset();
    ReadBoth(outPipe[0].Get(), errPipe[0].Get(), run);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return run;
        }
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// git's own words for a failure, on one line.
std::string GitWords(const GitRun& run) {
    std::string text = run.err.empty() ? run.out : run.err;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    if (text.empty()) {
        text = run.status < 0 ? TEXT_GIT_NOT_RUN : Printf(TEXT_GIT_EXITED, run.status);
    }
    return text;
}

int Fail(std::FILE* err, const std::string& what) {
    std::fprintf(err, "%s: %s\n", TOOL_NAME, what.c_str());
    return EXIT_TROUBLE;
}

// One gitattributes pattern as git reads it: no blanks or control bytes inside, and none of the
// forms that mean something else (a comment, a negation, a quoted pattern, a macro).
bool IsPlainPattern(const std::string& pattern) {
    if (pattern.empty() || pattern[0] == '#' || pattern[0] == '!' || pattern[0] == '"' ||
        pattern.starts_with("[attr]")) {
        return false;
    }
    for (const char c : pattern) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 127) {
            return false;
        }
    }
    return true;
}

// The words of a line, split at blanks as git splits them.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// Whether a line of the file already says what ours says, blanks aside.
bool HoldsLine(const std::vector<uint8_t>& bytes, const std::string& line) {
    const std::vector<std::string_view> wanted = Words(line);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (Words(text.substr(start, end - start)) == wanted) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

struct AttributesFile {
    std::string path;
    bool bExists = false;
    FileOrigin origin;
    std::vector<uint8_t> bytes;
};

// Reads the repository's .gitattributes, by the name in its folder and never through a link:
// the write goes to that file alone. Returns an empty text, or why it is refused.
std::string ReadAttributes(AttributesFile& file) {
    const CDescriptor fd(
        open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) {
            return std::string();
        }
        return errno == ELOOP ? TEXT_ATTRIBUTES_LINK : std::string(std::strerror(errno));
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return TEXT_ATTRIBUTES_NOT_REGULAR;
    }
    if (static_cast<uint64_t>(st.st_size) > MAX_ATTRIBUTES_BYTES) {
        return TEXT_ATTRIBUTES_TOO_LARGE;
    }
    file.bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t n = 0;
    for (;;) {
        const ssize_t got = read(fd.Get(), file.bytes.data() + n, file.bytes.size() - n);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::strerror(errno);
        }
        if (got == 0) {
            break;
        }
        n += static_cast<size_t>(got);
        if (n == file.bytes.size()) {
            if (n > MAX_ATTRIBUTES_BYTES) {
                return TEXT_ATTRIBUTES_TOO_LARGE;
            }
            file.bytes.resize(std::min(n * 2, MAX_ATTRIBUTES_BYTES + 1));
        }
    }
    file.bytes.resize(n);
    file.bExists = true;
    // The identity and times of the file read: the write replaces it only while it is still this
    // file with these bytes.
    file.origin.bStamped = true;
    file.origin.device = st.st_dev;
    file.origin.inode = st.st_ino;
    file.origin.size = st.st_size;
    file.origin.mtime = st.st_mtim;
    file.origin.bytes = file.bytes;
    return std::string();
}

struct ConfigChange {
    const ConfigEntry* entry;
    std::optional<std::string> old;  // the value before; none when the key was not set
};

// Puts back what the changes replaced, newest first: the old value, or none (git drops a
// section whose last key goes, so the file is again what it was). Says on err what could not be
// put back, and returns the words for the end of the failure's message.
const char* RollBack(const std::string& top, const std::vector<ConfigChange>& done,
                     std::FILE* err) {
    bool bOk = true;
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        const char* szKey = it->entry->key;
        const GitRun run = it->old ? Git({"-C", top, "config", "--local", szKey, *it->old})
                                   : Git({"-C", top, "config", "--local", "--unset", szKey});
        if (run.status != 0) {
            Fail(err, Printf(TEXT_GIT_ROLLBACK_FAILED, szKey, GitWords(run).c_str()));
            bOk = false;
        }
    }
    return bOk ? TEXT_CONFIG_PUT_BACK : TEXT_CONFIG_NOT_PUT_BACK;
}

int SetupGit(const std::string& pattern, std::FILE* out, std::FILE* err) {
    const GitRun top = Git({"rev-parse", "--show-toplevel"});
    if (top.status != 0 || top.out.empty()) {
        return Fail(err, Printf(TEXT_NOT_IN_REPOSITORY, GitWords(top).c_str()));
    }
    std::string topPath = top.out;
    if (topPath.back() == '\n') {
        topPath.pop_back();
    }
    if (topPath.empty() || topPath.find('\n') != std::string::npos) {
        return Fail(err, Printf(TEXT_NOT_IN_REPOSITORY, top.out.c_str()));
    }

    // Everything is read and decided before anything is written.
    AttributesFile attributes;
    attributes.path = topPath + "/.gitattributes";
    if (const std::string why = ReadAttributes(attributes); !why.empty()) {
        return Fail(err, Printf(TEXT_ATTRIBUTES_REFUSED, attributes.path.c_str(), why.c_str()));
    }
    const std::string line = pattern + " " + ATTRIBUTES;
    const bool bAddLine = !HoldsLine(attributes.bytes, line);
    std::vector<uint8_t> newBytes = attributes.bytes;
    if (bAddLine) {
        if (!newBytes.empty() && newBytes.back() != '\n') {
            newBytes.push_back('\n');
        }
        newBytes.insert(newBytes.end(), line.begin(), line.end());
        newBytes.push_back('\n');
    }
    std::vector<ConfigChange> changes;
    for (const ConfigEntry& entry : CONFIG) {
        const GitRun run = Git({"-C", topPath, "config", "--local", "-z", "--get-all", entry.key});
        if (run.status != 0 && run.status != 1) {
            return Fail(err, Printf(TEXT_GIT_CONFIG_FAILED, entry.key, GitWords(run).c_str()));
        }
        ConfigChange change{&entry, std::nullopt};
        if (run.status == 0) {
            // Each value ends in a NUL.
            std::vector<std::string> values;
            for (size_t start = 0; start < run.out.size();) {
                const size_t end = std::min(run.out.find('\0', start), run.out.size());
                values.push_back(run.out.substr(start, end - start));
                start = end + 1;
            }
            if (values.size() > 1) {
                return Fail(err,
                            Printf(TEXT_CONFIG_MANY_VALUES, entry.key, values.size(), entry.key));
            }
            if (values.size() == 1 && values[0] == entry.value) {
                continue;
            }
            change.old = values.empty() ? std::string() : values[0];
        }
        changes.push_back(change);
    }

    // The config first, each key by git itself; then the one write of .gitattributes. When that
    // fails, the config is put back as it was, so that neither is left half set up.
    std::vector<ConfigChange> done;
    for (const ConfigChange& change : changes) {
        const GitRun run =
            Git({"-C", topPath, "config", "--local", change.entry->key, change.entry->value});
        if (run.status != 0) {
            const std::string why = GitWords(run);
            return Fail(err, Printf(TEXT_GIT_SET_FAILED, change.entry->key, why.c_str(),
                                    RollBack(topPath, done, err)));
        }
        done.push_back(change);
    }
    if (bAddLine) {
        WriteRules rules;
        rules.pReadFrom = attributes.bExists ? &attributes.origin : nullptr;
        rules.bNoLink = true;
        const WriteOutcome e = WriteFileSafely(attributes.path.c_str(), newBytes, rules);
        if (!e.Ok()) {
            const char* szWhy = std::strerror(e.nErrno);
            switch (e.result) {
                case WriteResult::FileChanged:
                    szWhy = TEXT_CHANGED_SINCE_READ;
                    break;
                // Our own refusals, once shown by an internal number ("Unknown error -6"), in
                // the words the other outputs use.
                case WriteResult::LinkRefused:
                    szWhy = TEXT_ATTRIBUTES_LINK;
                    break;
                case WriteResult::Planted:
                    szWhy = TEXT_PLANTED;
                    break;
                case WriteResult::IsInput:
                    szWhy = TEXT_OUTPUT_IS_INPUT;
                    break;
                default:
                    szWhy = e.nErrno == ELOOP ? TEXT_ATTRIBUTES_LINK : std::strerror(e.nErrno);
                    break;
            }
            return Fail(err, Printf(TEXT_ATTRIBUTES_NOT_WRITTEN, attributes.path.c_str(), szWhy,
                                    RollBack(topPath, done, err)));
        }
    }

    if (bAddLine) {
        std::fprintf(out, TEXT_SETUP_ADDED, attributes.path.c_str(), line.c_str());
    } else {
        std::fprintf(out, TEXT_SETUP_ALREADY, attributes.path.c_str(), line.c_str());
    }
    for (const ConfigEntry& entry : CONFIG) {
        bool bChanged = false;
        for (const ConfigChange& change : changes) {
            if (change.entry == &entry) {
                bChanged = true;
                if (change.old) {
                    std::fprintf(out, TEXT_SETUP_REPLACED, entry.key, entry.value,
                                 change.old->c_str());
                } else {
                    std::fprintf(out, TEXT_SETUP_SET, entry.key, entry.value);
                }
            }
        }
        if (!bChanged) {
            std::fprintf(out, TEXT_SETUP_KEPT, entry.key, entry.value);
        }
    }
    return FlushOut(out, err);
}

}  // namespace

int RunSetupGit(const std::string& pattern, std::FILE* out, std::FILE* err) {
    try {
        return SetupGit(pattern.empty() ? DEFAULT_PATTERN : pattern, out, err);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(err);
    }
}

namespace {

// In brackets, as the tool's list of commands shows it: the command runs without one.
constexpr OperandInfo SETUP_GIT_OPERANDS[] = {{"[PATTERN]", Completion::None, false, true}};

CommandRun BindSetupGit(CLI::App& /*app*/, const CommandInfo& /*info*/) {
    return [](const std::vector<std::string>& operands, std::FILE* out, std::FILE* err) {
        const std::string context = std::string(TOOL_NAME) + " setup-git";
        if (operands.size() > 1) {
            return UsageError(err, context, Printf(TEXT_EXTRA_OPERAND, operands[1].c_str()));
        }
        const std::string pattern = operands.empty() ? std::string() : operands[0];
        if (!operands.empty() && !IsPlainPattern(pattern)) {
            return UsageError(err, context, Printf(TEXT_BAD_PATTERN, pattern.c_str()));
        }
        return RunSetupGit(pattern, out, err);
    };
}

}  // namespace

extern const CommandInfo SETUP_GIT_COMMAND = {
    "setup-git",
    "[PATTERN]",
    "set up git to keep, merge and compare levels cell by cell",
    "Sets up the git repository of the current folder for levels: adds the line\n"
    "'PATTERN -text merge=korridon diff=korridon' to the .gitattributes at the top of its\n"
    "work tree, and sets the merge driver, the diff driver and the difftool in the\n"
    "repository's config to run korridon-map from PATH. PATTERN is a .gitattributes pattern\n"
    "for the level files, *.txt by default; narrow it (levels/*.txt) when other .txt files\n"
    "live in the repository. -text keeps git from converting the levels' CR LF line ends\n"
    "(text=auto, core.autocrlf), which cuts their read short. What is already there is left\n"
    "as it is, so running it again changes nothing; what it wrote is printed. A\n"
    ".gitattributes that is a link or not a regular file is refused, and on any failure both\n"
    "files are left as they were.",
    {},
    SETUP_GIT_OPERANDS,
    "0 when the repository is set up (or already was), 2 outside a work tree, for a\n"
    "refused .gitattributes, or when git or a write failed.",
    BindSetupGit,
};
