#pragma once
// The editor's main window: the editor state with its sprite sheet and the two images, the
// message table that routes the window's messages to the handlers, and the paint.

#include <cstdint>

#include "compose.h"
#include "editor.h"
#include "sprite_sheet.h"
#include "window_platform.h"

class CEditorWnd : public CEditor, public MessageTarget {
  public:
    explicit CEditorWnd(WindowServices& services) : CEditor(services) {}

    bool OnWindowMessage(const WindowMessage& message, int32_t& result) override;

    int32_t OnCreate();
    void OnDestroy();
    void OnPaint();
    // The editor's pointer operations, followed by the repaint request they ask for.
    void OnLButtonDown(uint32_t nFlags, int32_t x, int32_t y);
    void OnRButtonDown(uint32_t nFlags, int32_t x, int32_t y);
    void OnMouseMove(uint32_t nFlags, int32_t x, int32_t y);

    CSpriteSheet m_sprites;
    MapImage m_mapImage{};
    ToolImage m_toolImage{};

    // One row of the message table; nCommandId is matched for WM_COMMAND rows only.
    struct MessageEntry {
        uint32_t nMessage;
        int32_t nCommandId;
        int32_t (*pfnHandler)(CEditorWnd& wnd, const WindowMessage& message);
    };
    static const MessageEntry s_messageTable[10];
};
