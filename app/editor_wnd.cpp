/*
 * Turns window messages into editor operations: OnWindowMessage looks up the table row for a
 * message and calls its handler on this object. WM_CREATE has to come first, since OnCreate sets
 * up the sprites, field and tool that painting reads. The pointer handlers let CEditor change the
 * state and then ask for a repaint; the pixels are made later, when WM_PAINT arrives.
 */
#include "editor_wnd.h"

#include "sheet_location.h"

// Handlers without a result use the comma operator to answer 0. A missing row would be
// zero-filled, with a null handler.
const CEditorWnd::MessageEntry CEditorWnd::s_messageTable[10] = {
    {WM_CREATE, 0, [](CEditorWnd& w, const WindowMessage&) { return w.OnCreate(); }},
    {WM_DESTROY, 0, [](CEditorWnd& w, const WindowMessage&) { return w.OnDestroy(), 0; }},
    {WM_PAINT, 0, [](CEditorWnd& w, const WindowMessage&) { return w.OnPaint(), 0; }},
    {WM_LBUTTONDOWN, 0,
     [](CEditorWnd& w, const WindowMessage& m) { return w.OnLButtonDown(m.nFlags, m.x, m.y), 0; }},
    {WM_RBUTTONDOWN, 0,
     [](CEditorWnd& w, const WindowMessage& m) { return w.OnRButtonDown(m.nFlags, m.x, m.y), 0; }},
    {WM_MOUSEMOVE, 0,
     [](CEditorWnd& w, const WindowMessage& m) { return w.OnMouseMove(m.nFlags, m.x, m.y), 0; }},
    {WM_COMMAND, IDM_OPEN_MAP,
     [](CEditorWnd& w, const WindowMessage&) { return w.OnOpenMap(), 0; }},
    {WM_COMMAND, IDM_SAVE_MAP,
     [](CEditorWnd& w, const WindowMessage&) { return w.OnSaveMap(), 0; }},
    {WM_COMMAND, IDM_CLEAR_FIELD,
     [](CEditorWnd& w, const WindowMessage&) { return w.OnClearField(), 0; }},
    {WM_COMMAND, IDM_EXIT, [](CEditorWnd& w, const WindowMessage&) { return w.OnExit(), 0; }},
};

bool CEditorWnd::OnWindowMessage(const WindowMessage& message, int32_t& result) {
    for (const MessageEntry& entry : s_messageTable) {
        if (entry.nMessage != message.nMessage) {
            continue;
        }
        // All commands share one message number: IDM_SAVE_MAP passes over the IDM_OPEN_MAP row and
        // stops at the next.
        if (entry.nMessage == WM_COMMAND && entry.nCommandId != message.nCommandId) {
            continue;
        }
        result = entry.pfnHandler(*this, message);
        return true;
    }
    // No row matched; result keeps the caller's value.
    return false;
}

int32_t CEditorWnd::OnCreate() {
    // Without a sheet the editor still works, only without pictures.
    static_cast<void>(LoadSheetWithFallback(m_sprites));
    m_sprites.SetFrameSize(CELL_SIZE, CELL_SIZE);
    ClearField(m_field);
    m_szPath[0] = '\0';
    m_nTool = CELL_EMPTY;
    return 0;
}

// CQtWindow::closeEvent quits the application itself after delivering WM_DESTROY.
void CEditorWnd::OnDestroy() {}

void CEditorWnd::OnPaint() {
    ComposeFieldImage(m_field, m_sprites, m_mapImage);
    // PutImage draws only while WM_PAINT is being delivered; at other times it returns at once.
    m_services.PutImage(VIEW_LEFT, 0, MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT, m_mapImage.data());
    ComposeToolImage(m_nTool, m_sprites, m_toolImage);
    m_services.PutImage(VIEW_LEFT, STRIP_TOP, TOOL_IMAGE_WIDTH, TOOL_IMAGE_HEIGHT,
                        m_toolImage.data());
}

void CEditorWnd::OnLButtonDown(uint32_t nFlags, int32_t x, int32_t y) {
    // The qualified name reaches the base's version; a bare call would recurse.
    if (CEditor::OnLButtonDown(nFlags, x, y)) {
        m_services.Invalidate();
    }
}

void CEditorWnd::OnRButtonDown(uint32_t nFlags, int32_t x, int32_t y) {
    if (CEditor::OnRButtonDown(nFlags, x, y)) {
        m_services.Invalidate();
    }
}

void CEditorWnd::OnMouseMove(uint32_t nFlags, int32_t x, int32_t y) {
    if (CEditor::OnMouseMove(nFlags, x, y)) {
        m_services.Invalidate();
    }
}
