// The message table and the handlers of the main window, against scripted services.

#include "editor_wnd.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app_fixtures.h"
#include "editor_app.h"
#include "scripted_services.h"

namespace {

struct WndFixture : ::testing::Test {
    TempCurrentDir dir;
    ScriptedServices services;
    CEditorWnd wnd{services};

    int32_t Send(uint32_t nMessage, int32_t nCommandId = 0, uint32_t nFlags = 0, int32_t x = 0,
                 int32_t y = 0, bool* pHandled = nullptr) {
        WindowMessage message{nMessage, nFlags, nCommandId, x, y};
        int32_t result = 12345;
        const bool bHandled = wnd.OnWindowMessage(message, result);
        if (pHandled != nullptr) {
            *pHandled = bHandled;
        }
        return result;
    }
};

TEST_F(WndFixture, CreateResetsTheStateAndLoadsTheSheetFromTheCurrentDirectory) {
    ASSERT_TRUE(dir.Ok());
    ASSERT_TRUE(WriteTestSheet("sprite.bmp"));
    wnd.m_field[3][4] = CELL_HASH;
    wnd.m_nTool = CELL_BANG;
    std::strcpy(wnd.m_szPath, "/old/path");

    EXPECT_EQ(Send(WM_CREATE), 0);
    EXPECT_EQ(wnd.m_field, Field{});
    EXPECT_EQ(wnd.m_nTool, CELL_EMPTY);
    EXPECT_STREQ(wnd.m_szPath, "");
    EXPECT_NE(wnd.m_sprites.m_pPixels, nullptr);
    EXPECT_EQ(wnd.m_sprites.m_nFrameWidth, 16);
    EXPECT_EQ(wnd.m_sprites.m_nFrameHeight, 16);
}

TEST_F(WndFixture, CreateWithoutASheetStillCreatesTheWindow) {
    ASSERT_TRUE(dir.Ok());
    EXPECT_EQ(Send(WM_CREATE), 0);
    EXPECT_EQ(wnd.m_sprites.m_pPixels, nullptr);
    EXPECT_EQ(services.m_messages.size(), 0u);
}

TEST_F(WndFixture, PaintPutsBothComposedImagesAtTheirPoints) {
    Send(WM_CREATE);
    wnd.m_field[12][25] = CELL_HASH;
    Send(WM_PAINT);
    ASSERT_EQ(services.m_images.size(), 2u);
    const auto& field = services.m_images[0];
    const auto& strip = services.m_images[1];
    EXPECT_EQ(field.pBits, wnd.m_mapImage.data());
    EXPECT_EQ(std::tie(field.x, field.y, field.width, field.height),
              std::make_tuple(10, 0, 416, 208));
    EXPECT_EQ(strip.pBits, wnd.m_toolImage.data());
    EXPECT_EQ(std::tie(strip.x, strip.y, strip.width, strip.height),
              std::make_tuple(10, 210, 112, 16));
    // The image was composed before it was put: the bottom-left grid pixel is white.
    EXPECT_EQ(wnd.m_mapImage[0], 255);
    EXPECT_EQ(services.m_nInvalidates, 0);
}

// Each pointer row reaches its operation with flags and point, and asks for a repaint only when
// the operation says so.
TEST_F(WndFixture, PointerMessagesEditAndRequestRepaintsOnlyWhenNeeded) {
    Send(WM_CREATE);
    struct Case {
        uint32_t nMessage;
        uint32_t nFlags;
        int32_t x, y;
        uint8_t nToolAfter;
        int nCol, nRow;
        uint8_t nCellAfter;
        int nInvalidates;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 10 + 16 * 4 + 3, 215, CELL_HASH, 0, 0, CELL_EMPTY, 1},
        {WM_LBUTTONDOWN, MK_LBUTTON, 10 + 16 * 2 + 1, 16 * 3 + 1, CELL_HASH, 2, 3, CELL_HASH, 1},
        {WM_MOUSEMOVE, MK_LBUTTON, 10 + 16 * 3, 16 * 3, CELL_HASH, 3, 3, CELL_HASH, 1},
        {WM_MOUSEMOVE, 0, 10 + 16 * 4, 16 * 3, CELL_HASH, 4, 3, CELL_EMPTY, 1},
        {WM_RBUTTONDOWN, MK_RBUTTON, 10 + 16 * 2, 16 * 3, CELL_HASH, 2, 3, CELL_EMPTY, 1},
        {WM_MOUSEMOVE, MK_LBUTTON, 5, 100, CELL_HASH, 0, 6, CELL_EMPTY, 0},
        {WM_LBUTTONDOWN, MK_LBUTTON, -3, -1, CELL_HASH, 0, 0, CELL_EMPTY, 0},
        {WM_RBUTTONDOWN, MK_RBUTTON, 10 + 16 * 6, 215, CELL_HASH, 0, 0, CELL_EMPTY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nMessage << " at " << c.x << "," << c.y);
        const int nBefore = services.m_nInvalidates;
        bool bHandled = false;
        Send(c.nMessage, 0, c.nFlags, c.x, c.y, &bHandled);
        EXPECT_TRUE(bHandled);
        EXPECT_EQ(wnd.m_nTool, c.nToolAfter);
        EXPECT_EQ(wnd.m_field[static_cast<size_t>(c.nRow)][static_cast<size_t>(c.nCol)],
                  c.nCellAfter);
        EXPECT_EQ(services.m_nInvalidates - nBefore, c.nInvalidates);
    }
}

TEST_F(WndFixture, CommandRowsCoverExactlyTheirIds) {
    Send(WM_CREATE);
    wnd.m_field[0][0] = CELL_P;
    bool bHandled = false;
    for (int32_t nId : {0, 99, 104, 1000}) {
        Send(WM_COMMAND, nId, 0, 0, 0, &bHandled);
        EXPECT_FALSE(bHandled) << nId;
    }
    EXPECT_TRUE(services.m_messages.empty());

    // Clear answered Yes, then exit answered Yes: each id reaches its own command.
    services.m_messageAnswers = {IDYES, IDYES};
    Send(WM_COMMAND, IDM_CLEAR_FIELD, 0, 0, 0, &bHandled);
    EXPECT_TRUE(bHandled);
    EXPECT_EQ(wnd.m_field[0][0], CELL_EMPTY);
    EXPECT_EQ(services.m_nDestroys, 0);
    Send(WM_COMMAND, IDM_EXIT, 0, 0, 0, &bHandled);
    EXPECT_EQ(services.m_nDestroys, 1);

    Send(WM_COMMAND, IDM_OPEN_MAP);
    Send(WM_COMMAND, IDM_SAVE_MAP);
    ASSERT_EQ(services.m_dialogs.size(), 2u);
    EXPECT_TRUE(services.m_dialogs[0].request.bOpen);
    EXPECT_FALSE(services.m_dialogs[1].request.bOpen);
}

TEST_F(WndFixture, MessagesWithoutARowAreLeftToTheDefault) {
    for (uint32_t nMessage : {0u, 0x0010u /* close */, 0x0202u /* left button up */, 0x0100u}) {
        bool bHandled = true;
        Send(nMessage, 0, 0, 0, 0, &bHandled);
        EXPECT_FALSE(bHandled) << nMessage;
    }
}

// A toolkit that cannot make the window: the application says so and shows nothing.
TEST(EditorApp, AWindowTheToolkitCannotMakeEndsTheStartWithoutShowingOne) {
    struct NoWindow : WindowPlatform {
        int nShown = 0;
        WindowServices* CreateMainWindow(const WindowSpec& /*spec*/) override { return nullptr; }
        bool ShowMainWindow(MessageTarget& /*target*/) override {
            ++nShown;
            return true;
        }
    } platform;
    CEditorApp app(platform);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(platform.nShown, 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

}  // namespace
