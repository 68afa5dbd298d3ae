// normalize and merge rewrite only the file they read, and korridon-map under a file-size limit
// fails a save like a full disk instead of dying of SIGXFSZ.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "map_save.h"
#include "tool_test_support.h"

namespace {

std::string g_changedPath;

// Another writer saves a level between normalize's read and its save.
int AnotherWriterSaves(SaveStep step) {
    if (step == SaveStep::Begin && !g_changedPath.empty()) {
        std::FILE* f = std::fopen(g_changedPath.c_str(), "wb");
        if (f != nullptr) {
            std::fputs("another writer's level\r\n", f);
            std::fclose(f);
        }
    }
    return 0;
}

TEST(NormalizeSave, AFileChangedSinceItWasReadIsLeftAsItIs) {
    ScratchFolder dir;
    const std::string odd = dir.Write("odd.txt", WrittenBytes(SampleField(), "\r"));
    g_changedPath = odd;
    SetSaveStepHook(AnotherWriterSaves);
    const ToolRun run = RunTool({"normalize", odd});
    SetSaveStepHook(nullptr);
    g_changedPath.clear();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + odd +
                           ": cannot save: the file changed since it was read; it was left as it "
                           "is\n");
    EXPECT_EQ(ScratchFolder::Read(odd), B("another writer's level\r\n"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()),
                            std::filesystem::directory_iterator()),
              1);
}

// merge writes its result into OURS, which it read: another writer's save there in the meantime
// stays.
TEST(NormalizeSave, MergeIntoOursChangedSinceItWasReadIsLeftAsItIs) {
    ScratchFolder dir;
    Field theirs = SampleField();
    theirs[0][0] = CELL_P;
    const std::string base = dir.Write("base.txt", WrittenBytes(SampleField()));
    const std::string ours = dir.Write("ours.txt", WrittenBytes(SampleField()));
    const std::string other = dir.Write("theirs.txt", WrittenBytes(theirs));
    g_changedPath = ours;
    SetSaveStepHook(AnotherWriterSaves);
    const ToolRun run = RunTool({"merge", base, ours, other});
    SetSaveStepHook(nullptr);
    g_changedPath.clear();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + ours +
                           ": cannot save: the file changed since it was read; it was left as it "
                           "is\n");
    EXPECT_EQ(ScratchFolder::Read(ours), B("another writer's level\r\n"));
}

// The real program in a child under `ulimit -f`: the save is refused with its error and exit 2,
// the old file stays whole and no temporary is left.
TEST(NormalizeSave, AFileSizeLimitFailsTheSaveInsteadOfKillingTheTool) {
    ScratchFolder dir;
    const Bytes old = WrittenBytes(SampleField(), "\r");
    const std::string odd = dir.Write("odd.txt", old);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        const rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(100);
        }
        signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it; the tool must change it itself
        execl(KORRIDON_MAP_PATH, "korridon-map", "normalize", odd.c_str(), nullptr);
        _exit(101);
    }
    close(fds[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n = 0; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(said, "korridon-map: " + odd + ": cannot save: File too large\n");
    EXPECT_EQ(ScratchFolder::Read(odd), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
