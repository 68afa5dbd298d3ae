// A file that fails its reads is a read error with the system's word, not a short file. The
// kernel's /proc/self/mem is such a file: regular, readable by its process, and every read at its
// start fails with EIO.

#include <gtest/gtest.h>

#include "tool_test_support.h"

namespace {

TEST(ReadErrors, AFailingReadIsNamedAsSuch) {
    constexpr const char* FAILING = "/proc/self/mem";
    const std::string err =
        std::string("korridon-map: ") + FAILING + ": cannot read: Input/output error\n";
    ScratchFolder folder;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check", FAILING},
             {"sheet", "check", FAILING},
             {"sheet", "preview", FAILING, "-o", folder.Path("out.png")},
             {"sheet", "convert", FAILING, "-o", folder.Path("out.bmp")},
         }) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << args[0] << " " << args[1];
        EXPECT_EQ(run.err, err) << args[0] << " " << args[1];
    }
}

}  // namespace
