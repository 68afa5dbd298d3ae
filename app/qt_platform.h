#pragma once
// Makes the editor's window with Qt Widgets.

#include <memory>

#include "qt_window.h"
#include "window_platform.h"

class CQtPlatform : public WindowPlatform {
  public:
    WindowServices* CreateMainWindow(const WindowSpec& spec) override;
    bool ShowMainWindow(MessageTarget& target) override;

    CQtWindow* Window() const { return m_pWindow.get(); }

  protected:
    // The window to make; a test may make one that answers its dialogs itself.
    virtual std::unique_ptr<CQtWindow> MakeWindow(const WindowSpec& spec);

  private:
    std::unique_ptr<CQtWindow> m_pWindow;
};
