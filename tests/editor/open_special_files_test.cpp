// Opening a map that is no regular file: a FIFO or a device is refused at once with the usual
// message, never read (a FIFO would block the window, a device of NUL bytes would never end).

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editor.h"
#include "scripted_services.h"
#include "special_files.h"
#include "texts.h"

namespace {

TEST(OpenSpecialFiles, AFifoOrADeviceIsRefusedWithoutReadingIt) {
    std::string dir = ::testing::TempDir() + "open_special_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string fifo = dir + "/level.txt";
    const std::string device = dir + "/zero.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const bool bDevice = MakeZeroDevice(device);
    const Watchdog watchdog(20);
    for (const std::string& path : {fifo, device}) {
        if (path == device && !bDevice) {
            std::printf("no device node could be made here; only the FIFO is tried\n");
            continue;
        }
        SCOPED_TRACE(path);
        ScriptedServices services;
        CEditor editor(services);
        editor.m_field[3][3] = CELL_BANG;
        const Field before = editor.m_field;
        services.m_dialogAnswers.push_back({IDOK, path});
        editor.OnOpenMap();
        EXPECT_EQ(editor.m_field, before);
        EXPECT_EQ(editor.m_szPath, path);
        EXPECT_EQ(services.m_nInvalidates, 0);
        ASSERT_EQ(services.m_messages.size(), 1u);
        EXPECT_EQ(services.m_messages[0].text, TEXT_CANNOT_OPEN);
        EXPECT_EQ(services.m_messages[0].caption, "Ошибка");
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
