#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "editor.h"
#include "editor_texts.h"
#include "scripted_services.h"
#include "special_files.h"
#include "test_support.h"

namespace {

std::string Lines(const std::string& first) {
    std::string out = first + std::string(26 - first.size(), '-') + "\r\n";
    for (int i = 1; i < 13; ++i) {
        out += std::string(26, '-') + "\r\n";
    }
    return out;
}

class MenuCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "menu_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_editor.m_field[6][6] = CELL_HASH;
        m_editor.m_nTool = CELL_C;
    }
    void TearDown() override {
        if (!m_mount.empty()) {
            umount2(m_mount.c_str(), MNT_DETACH);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    void Choose(const std::string& path) { m_services.m_dialogAnswers.push_back({IDOK, path}); }
    void Cancel() { m_services.m_dialogAnswers.push_back({IDCANCEL, "ignored"}); }
    void ExpectOneMessage(const char* text, const char* caption, uint32_t type) {
        ASSERT_EQ(m_services.m_messages.size(), 1u);
        EXPECT_EQ(m_services.m_messages[0].text, text);
        EXPECT_EQ(m_services.m_messages[0].caption, caption);
        EXPECT_EQ(m_services.m_messages[0].nType, type);
    }

    std::string m_dir;
    std::string m_mount;  // a file system the test mounted, if any
    ScriptedServices m_services;
    CEditor m_editor{m_services};
};

TEST_F(MenuCommands, DialogsAreSetUpForMapFiles) {
    Cancel();
    m_editor.OnOpenMap();
    Cancel();
    m_editor.OnSaveMap();
    ASSERT_EQ(m_services.m_dialogs.size(), 2u);
    const FileDialogRequest& open = m_services.m_dialogs[0].request;
    EXPECT_TRUE(open.bOpen);
    EXPECT_EQ(open.title, "Загрузка уровня");
    ASSERT_EQ(open.filters.size(), 2u);
    EXPECT_EQ(open.filters[0].text, "*.txt");
    EXPECT_EQ(open.filters[0].pattern, "*.txt");
    EXPECT_EQ(open.filters[1].pattern, "*.*");
    EXPECT_EQ(open.nFilterIndex, 1);
    EXPECT_EQ(open.defExt, "");
    EXPECT_TRUE(open.bHideReadOnly);
    const FileDialogRequest& save = m_services.m_dialogs[1].request;
    EXPECT_FALSE(save.bOpen);
    EXPECT_EQ(save.title, "Сохранение уровня");
    ASSERT_EQ(save.filters.size(), 1u);
    EXPECT_EQ(save.filters[0].pattern, "*.txt");
    EXPECT_EQ(save.nFilterIndex, 1);
    EXPECT_EQ(save.defExt, "txt");
    EXPECT_TRUE(save.bOverwritePrompt);
}

TEST_F(MenuCommands, CancelledDialogsChangeNothing) {
    const Field before = m_editor.m_field;
    Cancel();
    m_editor.OnOpenMap();
    Cancel();
    m_editor.OnSaveMap();
    EXPECT_EQ(m_editor.m_field, before);
    EXPECT_STREQ(m_editor.m_szPath, "");
    EXPECT_EQ(m_services.m_nInvalidates, 0);
    EXPECT_TRUE(m_services.m_messages.empty());
}

TEST_F(MenuCommands, OpenReplacesTheFieldAndRepaints) {
    const std::string path = Path("level.txt");
    ASSERT_TRUE(WriteWholeFile(path, Lines("P.C")));
    Choose(path);
    m_editor.OnOpenMap();
    EXPECT_EQ(m_editor.m_field[0][0], CELL_P);
    EXPECT_EQ(m_editor.m_field[0][2], CELL_C);
    EXPECT_EQ(m_editor.m_field[6][6], CELL_EMPTY);
    EXPECT_EQ(m_services.m_nInvalidates, 1);
    EXPECT_TRUE(m_services.m_messages.empty());
    EXPECT_EQ(m_editor.m_szPath, path);
    EXPECT_EQ(m_editor.m_nTool, CELL_C);
}

// Write access must not be asked for. Root may write to a file without write bits, so for root
// the map lies on a file system mounted read-only, which refuses writing to everyone.
TEST_F(MenuCommands, AMapThatCannotBeWrittenOpensLikeAnyOther) {
    std::string path = Path("level.txt");
    if (geteuid() == 0) {
        m_mount = Path("readonly");
        ASSERT_EQ(mkdir(m_mount.c_str(), 0755), 0);
        if (mount("tmpfs", m_mount.c_str(), "tmpfs", 0, "size=64k") != 0) {
            m_mount.clear();
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
        }
        path = m_mount + "/level.txt";
        ASSERT_TRUE(WriteWholeFile(path, Lines("$")));
        ASSERT_EQ(mount(nullptr, m_mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        ASSERT_TRUE(WriteWholeFile(path, Lines("$")));
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
    std::FILE* update = std::fopen(path.c_str(), "r+b");
    ASSERT_EQ(update, nullptr) << "the file must refuse writing for this test to mean anything";
    Choose(path);
    m_editor.OnOpenMap();
    EXPECT_EQ(m_editor.m_field[0][0], CELL_DOLLAR);
    EXPECT_TRUE(m_services.m_messages.empty());
}

TEST_F(MenuCommands, OpeningAnEmptyFileEmptiesTheFieldAndRepaints) {
    ASSERT_TRUE(WriteWholeFile(Path("empty.txt"), ""));
    Choose(Path("empty.txt"));
    m_editor.OnOpenMap();
    EXPECT_EQ(m_editor.m_field, Field{});
    EXPECT_EQ(m_services.m_nInvalidates, 1);
}

// A FIFO and a device are refused at once, never read: a FIFO would block the window, a device
// of NUL bytes would never end.
TEST_F(MenuCommands, FilesThatCannotBeOpenedKeepTheFieldAndThePath) {
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(Path("fifo.txt").c_str(), 0644), 0);
    const bool bDevice = MakeZeroDevice(Path("zero.txt"));
    if (!bDevice) {
        std::printf("no device node could be made here; the device case is left out\n");
    }
    const Watchdog watchdog(20);
    for (const char* name : {"missing.txt", "folder", "fifo.txt", "zero.txt"}) {
        if (!bDevice && std::string(name) == "zero.txt") {
            continue;
        }
        ScriptedServices services;
        CEditor editor(services);
        editor.m_field[1][1] = CELL_BANG;
        const Field before = editor.m_field;
        services.m_dialogAnswers.push_back({IDOK, Path(name)});
        editor.OnOpenMap();
        EXPECT_EQ(editor.m_field, before) << name;
        EXPECT_EQ(editor.m_szPath, Path(name)) << name;
        EXPECT_EQ(services.m_nInvalidates, 0) << name;
        ASSERT_EQ(services.m_messages.size(), 1u) << name;
        EXPECT_EQ(services.m_messages[0].text, TEXT_CANNOT_OPEN);
        EXPECT_EQ(services.m_messages[0].caption, "Ошибка");
        EXPECT_EQ(services.m_messages[0].nType, MB_OK);
    }
}

TEST_F(MenuCommands, ACutShortReadIsReportedAfterTheRepaint) {
    std::string lfOnly;
    for (int i = 0; i < 13; ++i) {
        lfOnly += std::string(26, '#') + "\n";
    }
    ASSERT_TRUE(WriteWholeFile(Path("unix.txt"), lfOnly));
    Choose(Path("unix.txt"));
    m_editor.OnOpenMap();
    EXPECT_EQ(m_editor.m_field[0][25], CELL_HASH);
    EXPECT_EQ(m_editor.m_field[1][0], CELL_EMPTY);
    ExpectOneMessage("Файл прочитан не полностью: часть карты не поместилась на поле", "Внимание",
                     MB_OK | MB_ICONWARNING);
    EXPECT_EQ(m_services.m_messages[0].nInvalidatesBefore, 1);
}

// The bytes this process has read so far, by the kernel's count.
uint64_t BytesReadSoFar() {
    std::FILE* io = std::fopen("/proc/self/io", "r");
    unsigned long long nRead = 0;
    if (io == nullptr || std::fscanf(io, "rchar: %llu", &nRead) != 1) {
        ADD_FAILURE() << "no /proc/self/io";
    }
    if (io != nullptr) {
        std::fclose(io);
    }
    return nRead;
}

// A map file of a mebibyte or more is refused as korridon-map refuses it, unread: a sparse file
// of 4 GiB once held the window for a minute. One byte under the bound opens.
TEST_F(MenuCommands, AFileOfAMebibyteOrMoreIsRefusedUnread) {
    struct Case {
        const char* name;
        uint64_t nSize;
        bool bOpens;
    };
    const uint64_t MIB = uint64_t{1} << 20;
    for (const Case& c : std::vector<Case>{{"a byte under the bound", MIB - 1, true},
                                           {"at the bound", MIB, false},
                                           {"4 GiB", MIB << 12, false}}) {
        const std::string path = Path("big.txt");
        ASSERT_TRUE(WriteWholeFile(path, "P"));
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.nSize)), 0);  // NULs, a hole
        ScriptedServices services;
        CEditor editor(services);
        editor.m_field[1][1] = CELL_BANG;
        const Field before = editor.m_field;
        services.m_dialogAnswers.push_back({IDOK, path});
        const uint64_t nBefore = BytesReadSoFar();
        editor.OnOpenMap();
        const uint64_t nRead = BytesReadSoFar() - nBefore;
        if (c.bOpens) {
            EXPECT_EQ(editor.m_field[0][0], CELL_P) << c.name;
            EXPECT_EQ(editor.m_field[1][1], CELL_EMPTY) << c.name;
            EXPECT_TRUE(services.m_messages.empty()) << c.name;
            EXPECT_GE(nRead, c.nSize) << c.name;
        } else {
            EXPECT_EQ(editor.m_field, before) << c.name;
            EXPECT_EQ(services.m_nInvalidates, 0) << c.name;
            ASSERT_EQ(services.m_messages.size(), 1u) << c.name;
            EXPECT_EQ(services.m_messages[0].text, TEXT_CANNOT_OPEN) << c.name;
            EXPECT_EQ(services.m_messages[0].caption, "Ошибка") << c.name;
            EXPECT_LT(nRead, 4096u) << c.name << ": only /proc/self/io itself";
        }
    }
}

TEST_F(MenuCommands, SaveWritesTheWrittenFormWithoutRepaint) {
    Choose(Path("out.txt"));
    m_editor.m_field = Field{};
    m_editor.m_field[0][0] = CELL_DOLLAR;
    m_editor.OnSaveMap();
    EXPECT_EQ(ReadWholeFile(Path("out.txt")), Lines("$"));
    EXPECT_EQ(m_services.m_nInvalidates, 0);
    EXPECT_TRUE(m_services.m_messages.empty());
}

TEST_F(MenuCommands, FailedSavesSayCannotWriteAndKeepTheOldFile) {
    ASSERT_TRUE(WriteWholeFile(Path("locked.txt"), "old"));
    ASSERT_EQ(chmod(Path("locked.txt").c_str(), 0444), 0);
    for (const std::string& path : {Path("locked.txt"), Path("no/such/folder.txt")}) {
        ScriptedServices services;
        CEditor editor(services);
        services.m_dialogAnswers.push_back({IDOK, path});
        editor.OnSaveMap();
        ASSERT_EQ(services.m_messages.size(), 1u) << path;
        EXPECT_EQ(services.m_messages[0].text, "Не могу записать файл");
        EXPECT_EQ(services.m_messages[0].caption, "Ошибка");
        EXPECT_EQ(editor.m_szPath, path);
    }
    EXPECT_EQ(ReadWholeFile(Path("locked.txt")), "old");
}

// The save as root in a shared sticky folder where another user (nobody) made a link to root's
// own 0700 folder, and a file of theirs under the name: both refused, nothing changed.
TEST_F(MenuCommands, ASaveThroughAnotherUsersLinkOrOverTheirFileInASharedFolderIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's side needs root to become nobody";
    }
    ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
    const std::string shared = Path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(Path("private").c_str(), 0700), 0);
    const std::string roots = Path("private/level.txt");
    ASSERT_TRUE(WriteWholeFile(roots, "root's"));
    const std::string planted = shared + "/planted.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const bool bMade = setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
                           setresuid(65534, 65534, 65534) == 0 &&
                           symlink(Path("private").c_str(), (shared + "/sub").c_str()) == 0 &&
                           WriteWholeFile(planted, "theirs") && chmod(planted.c_str(), 0666) == 0;
        _exit(bMade ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(status, 0);
    for (const std::string& path : {shared + "/sub/level.txt", planted}) {
        ScriptedServices services;
        CEditor editor(services);
        services.m_dialogAnswers.push_back({IDOK, path});
        editor.OnSaveMap();
        ASSERT_EQ(services.m_messages.size(), 1u) << path;
        EXPECT_EQ(services.m_messages[0].text, "Не могу записать файл");
    }
    EXPECT_EQ(ReadWholeFile(roots), "root's");
    EXPECT_EQ(ReadWholeFile(planted), "theirs");
    struct stat st {};
    ASSERT_EQ(stat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(MenuCommands, EachDialogStartsFromThePathLastChosen) {
    Choose(Path("a.txt"));
    m_editor.OnSaveMap();
    Choose(Path("b.txt"));  // does not exist: the open fails, the path is still kept
    m_editor.OnOpenMap();
    Cancel();
    m_editor.OnSaveMap();
    ASSERT_EQ(m_services.m_dialogs.size(), 3u);
    EXPECT_EQ(m_services.m_dialogs[0].initialPath, "");
    EXPECT_EQ(m_services.m_dialogs[1].initialPath, Path("a.txt"));
    EXPECT_EQ(m_services.m_dialogs[2].initialPath, Path("b.txt"));
}

// A shortened path would name another file, so a path that does not fit is refused whole.
TEST_F(MenuCommands, PathsLongerThanTheBufferAreRefusedNotCut) {
    const std::string tooLong = Path(std::string(PATH_CAPACITY, 'x'));
    const std::string fits = "/" + std::string(PATH_CAPACITY - 2, 'y');
    Choose(tooLong);
    m_editor.OnSaveMap();
    Choose(tooLong);
    m_editor.OnOpenMap();
    ASSERT_EQ(m_services.m_messages.size(), 2u);
    EXPECT_EQ(m_services.m_messages[0].text, TEXT_CANNOT_WRITE);
    EXPECT_EQ(m_services.m_messages[1].text, TEXT_CANNOT_OPEN);
    EXPECT_STREQ(m_editor.m_szPath, "");
    Choose(fits);
    m_editor.OnOpenMap();
    EXPECT_EQ(m_editor.m_szPath, fits);
}

TEST_F(MenuCommands, FileNamesNeedNotBeUtf8) {
    const std::string path = Path("\xE0\xF0\xF2.txt");  // three bytes of an 8-bit code page
    Choose(path);
    m_editor.OnSaveMap();
    Choose(path);
    m_editor.m_field = Field{};
    m_editor.OnOpenMap();
    EXPECT_EQ(m_editor.m_field[6][6], CELL_HASH);
    EXPECT_TRUE(m_services.m_messages.empty());
}

TEST_F(MenuCommands, ClearAndExitAskFirstAndActOnlyOnYes) {
    const uint32_t question = MB_YESNO | MB_DEFBUTTON2;
    const Field before = m_editor.m_field;

    m_editor.OnClearField();  // no scripted answer: No, the default button
    EXPECT_EQ(m_editor.m_field, before);
    ExpectOneMessage("Вы уверены, что Вы хотите очистить поле ?", "Подтвержение", question);
    m_services.m_messageAnswers.push_back(IDYES);
    m_editor.OnClearField();
    EXPECT_EQ(m_editor.m_field, Field{});
    EXPECT_EQ(m_services.m_nInvalidates, 1);

    m_services.m_messages.clear();
    m_services.m_messageAnswers.push_back(IDNO);
    m_editor.OnExit();
    EXPECT_EQ(m_services.m_nDestroys, 0);
    ExpectOneMessage("Вы уверены, что Вы хотите выйти ?", "Подтвержение", question);
    m_services.m_messageAnswers.push_back(IDYES);
    m_editor.OnExit();
    EXPECT_EQ(m_services.m_nDestroys, 1);
    EXPECT_EQ(m_editor.m_nTool, CELL_C);
}

}  // namespace
