#pragma once
// The messages a window delivers to its owner and what the application needs from a window
// toolkit to make its one top-level window. Free of any toolkit.

#include <cstdint>
#include <span>

#include "window_services.h"

// Message numbers; the values are those the editor's handlers were first written against.
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;

// One message. Pointer messages carry the key-state flags and the client point; WM_COMMAND
// carries the command id.
struct WindowMessage {
    uint32_t nMessage = 0;
    uint32_t nFlags = 0;
    int32_t nCommandId = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Whoever owns a window and handles its messages.
class MessageTarget {
  public:
    virtual ~MessageTarget() = default;
    // Returns false when the message has no handler, so that the toolkit's default applies;
    // result is the handler's answer (WM_CREATE: 0 to go on, -1 to refuse the window).
    virtual bool OnWindowMessage(const WindowMessage& message, int32_t& result) = 0;
};

// One entry of a drop-down menu; an id of 0 makes a separator.
struct MenuItem {
    int32_t nId;
    const char* szText;  // UTF-8; null for a separator
};

// The top-level window to make: fixed size, closable and minimisable, never resizable.
struct WindowSpec {
    const char* szTitle;
    const char* szMenuTitle;  // the one drop-down of the menu bar
    std::span<const MenuItem> menuItems;
    int32_t nClientWidth;  // the area below the menu bar
    int32_t nClientHeight;
};

class WindowPlatform {
  public:
    virtual ~WindowPlatform() = default;
    // Makes the window, not yet shown, and gives the services it offers; null when it cannot.
    virtual WindowServices* CreateMainWindow(const WindowSpec& spec) = 0;
    // Routes the window's messages to target, delivers WM_CREATE and shows the window when
    // WM_CREATE lets it be created. Returns whether the window is shown.
    virtual bool ShowMainWindow(MessageTarget& target) = 0;
};
