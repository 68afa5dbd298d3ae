// What korridon-map reads: pipes, devices and huge files end at the bound, the diagnostics a
// file keeps stay few however many problems it has, and running out of memory is exit 2.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "commands.h"
#include "failing_new.h"
#include "fifo_writer.h"
#include "map_bytes.h"
#include "special_files.h"
#include "tool_test_support.h"

namespace {

const std::string TOO_LARGE =
    ": cannot read: 1 MiB or more, larger than any map (a map is 364 bytes)\n";

ToolRun CheckOne(const std::string& path) {
    return RunTool({"check", "--quiet", path});
}

// Files at the bound and one byte under it, and a sparse file of 2 GiB and more, which is
// refused from its first mebibyte: its column would not fit 32 bits.
TEST(Input, FilesEndAtTheBound) {
    ScratchFolder folder;
    const std::string under = folder.Write("under.txt", Bytes(MAX_MAP_INPUT_BYTES - 1, '\n'));
    ToolRun run = CheckOne(under);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "1 file checked, 0 clean, 1048576 diagnostics\n");

    const std::string at = folder.Write("at.txt", Bytes(MAX_MAP_INPUT_BYTES, '\n'));
    run = CheckOne(at);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + at + TOO_LARGE);

    const std::string huge = folder.Path("huge.txt");
    const int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t{1} << 31) + 100), 0);
    ASSERT_EQ(close(fd), 0);
    for (const std::string command : {"check", "normalize"}) {
        run = RunTool({command, huge});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.err, "korridon-map: " + huge + TOO_LARGE) << command;
    }
    run = RunTool({"render", huge, "-o", folder.Path("huge.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + huge + TOO_LARGE);
    EXPECT_NE(access(folder.Path("huge.png").c_str(), F_OK), 0);
}

// A pipe that never ends is read up to the bound and no further; a long one under it is read
// whole.
TEST(Input, PipesEndAtTheBound) {
    ScratchFolder folder;
    const std::string fifo = folder.Path("fifo");
    {
        FifoWriter writer(fifo, Bytes(65536, 'x'), 1000);
        ASSERT_TRUE(writer.Made());
        const ToolRun run = CheckOne(fifo);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "korridon-map: " + fifo + TOO_LARGE);
        // What the pipe took: what was read, and at most one page still in it.
        EXPECT_LE(writer.Join(), MAX_MAP_INPUT_BYTES + 4096);
    }
    ASSERT_EQ(unlink(fifo.c_str()), 0);
    FifoWriter writer(fifo, WrittenBytes(SampleField(), "\r"), 2000);  // 702,000 bytes
    ASSERT_TRUE(writer.Made());
    const ToolRun run = CheckOne(fifo);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "1 file checked, 0 clean, 14 diagnostics\n");
}

// A zero device of our own, read as /dev/zero would be: up to the bound, then refused.
TEST(Input, DevicesEndAtTheBound) {
    ScratchFolder folder;
    const std::string zero = folder.Path("zero");
    if (!MakeZeroDevice(zero)) {
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    }
    const ToolRun run = CheckOne(zero);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + zero + TOO_LARGE);
}

// A pseudo-terminal, its other end held open so that what is typed waits in it until it is read.
struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    std::string path;
    // False where the machine has no pseudo-terminals.
    bool Open() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            return false;
        }
        path = ptsname(master);
        slave = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        return slave >= 0;
    }
    ~PseudoTerminal() {
        for (const int fd : {slave, master}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
};

// A terminal hands over one line a read: a short read is not the end, nor is the one after it.
TEST(Input, TerminalsAreReadToTheirEnd) {
    PseudoTerminal pty;
    if (!pty.Open()) {
        GTEST_SKIP() << "no terminal here: " << std::strerror(errno);
    }
    const int master = pty.master;
    const std::string& terminal = pty.path;
    const std::string typed = "PP\nCC\nWW\n\x04";  // three lines, then the end (Ctrl-D)
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFileBytes(terminal.c_str(), bytes).Ok());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PP\nCC\nWW\n");
}

// A job put in the background while it reads its terminal: the terminal refuses the next read,
// and that is an error, not the end of the input.
TEST(Input, TerminalTakenAwayMidReadIsAnError) {
    PseudoTerminal pty;
    if (!pty.Open()) {
        GTEST_SKIP() << "no terminal here: " << std::strerror(errno);
    }
    const int master = pty.master;
    const int slave = pty.slave;
    const std::string& terminal = pty.path;
    auto waiting = [slave] {
        int n = -1;
        return ioctl(slave, TIOCINQ, &n) == 0 ? n : -1;
    };
    // Every wait has a bound, and every child an alarm: whatever goes wrong, the test ends.
    auto waitFor = [&](auto done) {
        for (int i = 0; i < 10000 && !done(); ++i) {
            usleep(1000);
        }
        return done();
    };
    ASSERT_EQ(write(master, "PP\nCC\n", 6), 6);
    ASSERT_TRUE(waitFor([&] { return waiting() == 6; }));
    int go[2];
    int taken[2];
    int result[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(taken), 0);
    ASSERT_EQ(pipe(result), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // A session of its own with the terminal as its controlling one, reading in the
        // foreground; a job of the same session takes the foreground when the test says.
        alarm(20);
        setsid();
        signal(SIGTTIN, SIG_IGN);
        const int controlling = open(terminal.c_str(), O_RDWR);
        const pid_t job = fork();
        if (job == 0) {
            alarm(20);
            setpgid(0, 0);
            signal(SIGTTOU, SIG_IGN);
            char c = 0;
            const bool bGo = read(go[0], &c, 1) == 1 && tcsetpgrp(controlling, getpgrp()) == 0;
            _exit(write(taken[1], &c, 1) == 1 && bGo ? 0 : 1);
        }
        std::vector<uint8_t> bytes;
        const ReadOutcome outcome = ReadFileBytes(terminal.c_str(), bytes);
        const int answer[2] = {static_cast<int>(outcome.result), outcome.nErrno};
        _exit(write(result[1], answer, sizeof answer) == sizeof answer ? 0 : 1);
    }
    // The write ends are the children's alone, so that a child that dies ends the read of them.
    close(go[0]);
    close(taken[1]);
    close(result[1]);
    // Both lines read (the second after a short first read): the reader is past the reads that
    // decide whether the input goes on.
    if (!waitFor([&] { return waiting() == 0; })) {
        kill(reader, SIGKILL);
        waitpid(reader, nullptr, 0);
        FAIL() << "the reader did not read the two lines";
    }
    char c = 'x';
    ASSERT_EQ(write(go[1], &c, 1), 1);
    ASSERT_EQ(read(taken[0], &c, 1), 1);
    ASSERT_EQ(write(master, "WW\n", 3), 3);  // wakes a read waiting for it
    int answer[2] = {-1, -1};
    EXPECT_EQ(read(result[0], answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
    EXPECT_EQ(answer[0], static_cast<int>(ReadResult::SystemError));
    EXPECT_EQ(answer[1], EIO);
    int status = 0;
    EXPECT_EQ(waitpid(reader, &status, 0), reader);
    for (const int fd : {go[1], taken[0], result[0]}) {
        close(fd);
    }
}

// A file full of problems keeps the first MAX_DIAGNOSTICS_KEPT, counts the rest, says how many
// were not shown, and still ends with its cut.
TEST(Input, DiagnosticsKeptAreFewHoweverManyProblems) {
    MapScan scan;
    const Bytes lfs(MAX_MAP_INPUT_BYTES - 1, '\n');
    ScanMap(lfs.data(), lfs.size(), MAX_DIAGNOSTICS_KEPT, scan);
    EXPECT_EQ(scan.diagnostics.size(), MAX_DIAGNOSTICS_KEPT);
    EXPECT_LE(scan.diagnostics.capacity(), MAX_DIAGNOSTICS_KEPT + 1);
    EXPECT_EQ(scan.nDiagnostics, static_cast<int64_t>(lfs.size()) + 1);  // and the missing lines
    // The line count of the last one kept, and a run long enough for any 32-bit count to show.
    EXPECT_EQ(scan.diagnostics.back().nLine, 100);

    ScratchFolder folder;
    std::string text(5000, '\n');
    text += std::string(27, '.');
    const std::string path = folder.Write("many.txt", B(text));
    const ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.status, 1);
    const std::string lf =
        ": warning: line end without CR: the row does not end here "
        "(likely git's line-end conversion, text=auto or core.autocrlf: 'korridon-map "
        "setup-git' marks levels -text, and 'normalize --lf-line-ends' repairs a file "
        "without CR) [lf-only]\n";
    std::string expected;
    for (int line = 1; line <= 100; ++line) {
        expected += path + ":" + std::to_string(line) + ":1" + lf;
    }
    expected += path + ": note: 4900 more diagnostics not shown (the first 100 are) [not-shown]\n";
    expected += path +
                ":5001:27: warning: read cut short: a cell byte outside the 26x13 grid ends the "
                "read; it and the 0 bytes after it are dropped [cut-short]\n";
    expected += "1 file checked, 0 clean, 5001 diagnostics\n";
    EXPECT_EQ(run.out, expected);

    // With rules left out, those not shown are counted of the rules that remain.
    const ToolRun some = RunTool({"check", "--isolated", "--ignore=lower-case", path});
    EXPECT_EQ(some.status, 1);
    EXPECT_NE(some.out.find(": note: 4900 more diagnostics not shown (the first 100 are) "
                            "[not-shown]\n"),
              std::string::npos)
        << some.out;
}

// Out of memory while reading one file: that file is named, the others still checked; out of
// memory anywhere else in a command: a message and exit 2, never an abort.
TEST(Input, OutOfMemoryIsExitTwo) {
    ScratchFolder folder;
    const std::string big = folder.Write("big.txt", Bytes(700000, '\n'));
    const std::string small = folder.Write("small.txt", WrittenBytes(SampleField()));
    g_nFailAllocationsFrom = 200000;
    ToolRun run = RunTool({"check", big, small});
    g_nFailAllocationsFrom = SIZE_MAX;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + big + ": cannot read: Cannot allocate memory\n");
    EXPECT_EQ(run.out, "1 file checked, 1 clean, 0 diagnostics, 1 unreadable\n");

    // The field image is the first allocation that large.
    g_nFailAllocationsFrom = 100000;
    run = RunTool({"render", small, "-o", folder.Path("out.png")});
    g_nFailAllocationsFrom = SIZE_MAX;
    EXPECT_EQ(run.status, 2);
    const std::string oom = "korridon-map: out of memory\n";
    EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), oom.size())), oom)
        << run.err;
    EXPECT_NE(access(folder.Path("out.png").c_str(), F_OK), 0);
}

}  // namespace
