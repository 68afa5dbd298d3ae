/*
 * Creates the window first, then connects it to its message target and shows it.
 */
#include "qt_platform.h"

std::unique_ptr<CQtWindow> CQtPlatform::MakeWindow(const WindowSpec& spec) {
    return std::make_unique<CQtWindow>(spec);
}

WindowServices* CQtPlatform::CreateMainWindow(const WindowSpec& spec) {
    m_pWindow = MakeWindow(spec);
    return m_pWindow.get();
}

bool CQtPlatform::ShowMainWindow(MessageTarget& target) {
    if (m_pWindow == nullptr) {
        return false;
    }
    // Deliver reaches nothing until a target is set.
    m_pWindow->SetTarget(&target);
    int32_t result = 0;
    // Only a handled WM_CREATE answering -1 stops the window from being shown.
    if (m_pWindow->Deliver(WindowMessage{WM_CREATE}, result) && result == -1) {
        m_pWindow->SetTarget(nullptr);
        return false;
    }
    m_pWindow->show();
    return true;
}
