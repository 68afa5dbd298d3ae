#include "editor_app.h"

#include "app_texts.h"

namespace {

constexpr MenuItem FILE_MENU[] = {
    {IDM_OPEN_MAP, TEXT_MENU_OPEN_MAP},
    {IDM_SAVE_MAP, TEXT_MENU_SAVE_MAP},
    {0, nullptr},
    {IDM_CLEAR_FIELD, TEXT_MENU_CLEAR_FIELD},
    {0, nullptr},
    {IDM_EXIT, TEXT_MENU_EXIT},
};

// The view and the strip, with a margin to the right and below as wide as the one on the left.
constexpr int32_t CLIENT_WIDTH = VIEW_LEFT + MAP_IMAGE_WIDTH + VIEW_LEFT;
constexpr int32_t CLIENT_HEIGHT = STRIP_TOP + TOOL_IMAGE_HEIGHT + VIEW_LEFT;
static_assert(CLIENT_WIDTH == 436 && CLIENT_HEIGHT == 236);

}  // namespace

bool CEditorApp::InitInstance() {
    const WindowSpec spec{TEXT_WINDOW_TITLE, TEXT_MENU_FILE, FILE_MENU, CLIENT_WIDTH,
                          CLIENT_HEIGHT};
    WindowServices* pServices = m_platform.CreateMainWindow(spec);
    if (pServices == nullptr) {
        return false;
    }
    m_pMainWnd = std::make_unique<CEditorWnd>(*pServices);
    return m_platform.ShowMainWindow(*m_pMainWnd);
}
