#pragma once
// What the save tests share: a scratch folder with the mounts a test makes in it, the written
// form of a field, file status and a child process for what must not touch the test's own
// process (another user's identity, a file-size limit, a kill).

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "field.h"
#include "map_save.h"
#include "test_support.h"

inline std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                names.insert(e->d_name);
            }
        }
        closedir(d);
    }
    return names;
}

inline struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

inline mode_t ModeOf(const std::string& path) {
    return StatOf(path).st_mode & 07777;
}

inline Field SampleField() {
    Field field{};
    field[0][0] = CELL_P;
    field[12][25] = CELL_DOLLAR;
    return field;
}

inline std::string WrittenForm(const Field& field) {
    std::string out;
    for (const auto& row : field) {
        for (uint8_t kind : row) {
            out += KIND_CHARS[kind];
        }
        out += "\r\n";
    }
    return out;
}

inline const std::string OLD_CONTENT = "old content that must survive\r\n";

// Exit statuses of a child that could not set itself up, so that the test skips.
constexpr int CHILD_CANNOT_SWITCH = 200;

// Runs fn in a child process; its answer is the child's exit status. A child killed by a signal
// gives minus the signal's number.
inline int InChild(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(fn());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1000;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// SaveMapFile's answer as an exit status: 0 when written, errnos as they are, FileChanged as 255
// and the other refusals as 254.
inline int SaveStatus(const std::string& path, const Field& field) {
    const WriteOutcome err = SaveMapFile(path.c_str(), field);
    if (err.result == WriteResult::FileChanged) {
        return 255;
    }
    return err.Ok() || err.result == WriteResult::SystemError ? err.nErrno : 254;
}

// Switches the calling (child) process to unused uid and gid numbers with the given
// supplementary groups; false when it may not.
inline bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
    return setgroups(groups.size(), groups.data()) == 0 && setresgid(gid, gid, gid) == 0 &&
           setresuid(uid, uid, uid) == 0;
}

// Removes a folder with whatever a test left in it, opening up first the folders it made
// unreadable or unwritable (as chmod -R u+rwx would; links are not followed). What still will
// not go stays: a scratch folder's name is new each run.
inline void RemoveAll(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    std::error_code walk;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, walk);
    for (; !walk && it != fs::recursive_directory_iterator(); it.increment(walk)) {
        if (!it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(dir, ignored);
}

class SaveFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "map_save_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        SetSaveStepHook(nullptr);
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it) {
            umount2(it->c_str(), MNT_DETACH);
        }
        RemoveAll(m_dir);
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
        ASSERT_TRUE(WriteWholeFile(path, bytes)) << path;
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }

    // Mounts a small tmpfs on a new folder of that name; false (and the reason) when this
    // process may not mount.
    bool MountTmpfs(const std::string& name, std::string& why) {
        const std::string at = Path(name);
        if (mkdir(at.c_str(), 0755) != 0) {
            why = std::strerror(errno);
            return false;
        }
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") != 0) {
            why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            rmdir(at.c_str());  // the caller may make the folder another way
            return false;
        }
        m_mounts.push_back(at);
        return true;
    }
    bool MakeReadOnly(const std::string& name) {
        return mount(nullptr, Path(name).c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Mounts the file from over the file onto, which must exist.
    bool BindFile(const std::string& from, const std::string& onto) {
        if (mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return false;
        }
        m_mounts.push_back(onto);
        return true;
    }

    std::string m_dir;
    std::vector<std::string> m_mounts;
};
