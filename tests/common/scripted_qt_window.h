#pragma once
// The real Qt window with its two modal services answered by the caller instead of a person,
// and a platform that makes it, so that the application object builds its menu on it as usual.

#include <functional>
#include <memory>
#include <string>

#include "qt_platform.h"
#include "qt_window.h"
#include "window_platform.h"

class CScriptedQtWindow : public CQtWindow {
  public:
    using CQtWindow::CQtWindow;

    int32_t DoFileDialog(const FileDialogRequest& request, std::string& path) override {
        return m_fileDialog ? m_fileDialog(request, path) : IDCANCEL;
    }
    int32_t MessageBox(const char* szText, const char* szCaption, uint32_t nType) override {
        if (m_messageBox) {
            return m_messageBox(szText, szCaption, nType);
        }
        return (nType & MB_BUTTONS_MASK) == MB_YESNO ? IDNO : IDOK;
    }

    void Invalidate() override {
        ++m_nInvalidates;
        CQtWindow::Invalidate();
    }

    int m_nInvalidates = 0;  // repaint requests so far
    // Unset: a dialog is cancelled, a question answered No, a notice acknowledged.
    std::function<int32_t(const FileDialogRequest&, std::string&)> m_fileDialog;
    std::function<int32_t(const char*, const char*, uint32_t)> m_messageBox;
};

// The real platform, making the scripted window instead of the plain one.
class CScriptedQtPlatform : public CQtPlatform {
  public:
    CScriptedQtWindow* Window() const {
        return static_cast<CScriptedQtWindow*>(CQtPlatform::Window());
    }

  protected:
    std::unique_ptr<CQtWindow> MakeWindow(const WindowSpec& spec) override {
        return std::make_unique<CScriptedQtWindow>(spec);
    }
};
