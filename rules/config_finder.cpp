#include "config_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "rule_texts.h"
#include "text_format.h"

namespace {

namespace fs = std::filesystem;

class CFd {
  public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

// Whether the folder is only the user's: owned by them and writable by no one else (a group's
// write bit is allowed for the user's own group alone).
bool OnlyOurs(const struct stat& folder) {
    if (folder.st_uid != geteuid() || (folder.st_mode & S_IWOTH) != 0) {
        return false;
    }
    return (folder.st_mode & S_IWGRP) == 0 || folder.st_gid == getegid();
}

// The config's text, up to one byte past the bound, so that a larger one is seen to be.
int ReadBounded(int fd, std::string& text) {
    text.clear();
    char buffer[1 << 16];
    while (text.size() <= MAX_CONFIG_BYTES) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace

CConfigFinder::CConfigFinder(std::span<const std::string_view> builtIn, std::string workingFolder)
    : m_builtIn(builtIn), m_root(std::move(workingFolder)) {}

std::string CConfigFinder::Absolute(const std::string& path) const {
    const fs::path given(path);
    return (given.is_absolute() ? given : fs::path(m_root) / given).lexically_normal().string();
}

std::string CConfigFinder::Shown(const std::string& absolute) const {
    if (m_root.empty()) {
        return absolute;
    }
    const fs::path relative = fs::path(absolute).lexically_relative(m_root);
    return relative.empty() ? absolute : relative.string();
}

bool CConfigFinder::Load(int fdFile, int nOpenError, const std::string& folder,
                         const std::string& path, ConfigProblem& problem) {
    auto config = std::make_unique<LoadedConfig>();
    config->folder = folder;
    config->shownPath = Shown(path);
    problem.shownPath = config->shownPath;
    const CFd fd(fdFile);
    struct stat st {};
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0) {
        const int e = fd.Get() < 0 ? nOpenError : errno;
        problem.error.message = Quoted(TEXT_CONFIG_CANNOT_READ, std::strerror(e));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        problem.error.message = TEXT_CONFIG_NOT_REGULAR;
        return false;
    }
    std::string text;
    if (const int e = ReadBounded(fd.Get(), text); e != 0) {
        problem.error.message = Quoted(TEXT_CONFIG_CANNOT_READ, std::strerror(e));
        return false;
    }
    if (!ReadRuleConfig(text, m_builtIn, config->rules, problem.error)) {
        return false;
    }
    config->bPatterns = !config->rules.perFileIgnores.empty() ||
                        std::any_of(config->rules.rules.begin(), config->rules.rules.end(),
                                    [](const TeamRule& rule) { return !rule.files.empty(); });
    m_configs.push_back(std::move(config));
    return true;
}

bool CConfigFinder::UseOnly(const std::string& path, ConfigProblem& problem) {
    const std::string absolute = Absolute(path);
    m_bOnly = true;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (!Load(fd, errno, fs::path(absolute).parent_path().string(), path, problem)) {
        return false;
    }
    m_configs.back()->shownPath = path;
    return true;
}

bool CConfigFinder::Find(const std::string& levelPath, int32_t& nConfig, ConfigProblem& problem,
                         std::vector<std::string>& notes) {
    if (m_bOnly) {
        nConfig = 0;
        return true;
    }
    // Levels come folder by folder: one named as the last one's is not looked up again.
    const size_t nSlash = levelPath.rfind('/');
    const std::string_view given = nSlash == std::string::npos
                                       ? std::string_view()
                                       : std::string_view(levelPath).substr(0, nSlash + 1);
    if (m_nLastGiven != -2 && given == m_lastGiven) {
        nConfig = m_nLastGiven;
        return true;
    }
    // Up from the level's folder by name, as the path was given: each folder is opened once and
    // its config looked for relative to it, so the check and the read are of the same folder.
    std::vector<std::string> below;
    fs::path folder = fs::path(Absolute(levelPath)).parent_path();
    int32_t nFound = NONE;
    for (;;) {
        const std::string name = folder.string();
        if (const auto known = m_folders.find(name); known != m_folders.end()) {
            nFound = known->second;
            break;
        }
        below.push_back(name);
        const CFd fd(open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int fdFile = fd.Get() < 0 ? -1
                                        : openat(fd.Get(), CONFIG_FILE_NAME,
                                                 O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        const int nOpenError = errno;
        if (fdFile >= 0 || (fd.Get() >= 0 && nOpenError != ENOENT)) {
            const std::string path = name + (name.back() == '/' ? "" : "/") + CONFIG_FILE_NAME;
            // Before anything of the file counts, even that it cannot be read: in a shared
            // folder, a file another user put there must not stop the run either.
            struct stat self {};
            if (fstat(fd.Get(), &self) != 0 || !OnlyOurs(self)) {
                if (fdFile >= 0) {
                    close(fdFile);
                }
                notes.push_back(Quoted(TEXT_CONFIG_NOT_TAKEN, Shown(path)));
                break;  // the nearest config decides: none farther up stands in for it
            }
            if (!Load(fdFile, nOpenError, name, path, problem)) {
                return false;
            }
            nFound = static_cast<int32_t>(m_configs.size() - 1);
            break;
        }
        if (!folder.has_relative_path()) {
            break;  // the root
        }
        folder = folder.parent_path();
    }
    for (const std::string& each : below) {
        m_folders.emplace(each, nFound);
    }
    nConfig = nFound;
    m_lastGiven.assign(given);
    m_nLastGiven = nFound;
    return true;
}

std::string CConfigFinder::PathInConfig(const std::string& levelPath, int32_t nConfig) const {
    return fs::path(Absolute(levelPath)).lexically_relative(Config(nConfig).folder).string();
}
