#pragma once
// The application object: makes the editor's one window through a window toolkit.

#include <memory>

#include "editor_wnd.h"
#include "window_platform.h"

class CEditorApp {
  public:
    explicit CEditorApp(WindowPlatform& platform) : m_platform(platform) {}

    // Makes and shows the main window, with its menu. Returns false when the toolkit could not
    // make it; the program should then end.
    bool InitInstance();

    // The main window; it lives as long as the application.
    std::unique_ptr<CEditorWnd> m_pMainWnd;

  private:
    WindowPlatform& m_platform;
};
