#pragma once
// What the editor needs from the window it lives in. The window layer implements it; tests
// answer it from a script.

#include <cstdint>
#include <string>
#include <vector>

// Message box types and results, with the values the editor's texts were written against.
constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_ICONWARNING = 0x0030;
constexpr uint32_t MB_DEFBUTTON2 = 0x0100;
constexpr uint32_t MB_BUTTONS_MASK = 0x000F;
constexpr uint32_t MB_ICON_MASK = 0x00F0;
constexpr uint32_t MB_DEFBUTTON_MASK = 0x0F00;

constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// One entry of a file dialog's list of types: the text shown and the pattern it filters by.
struct FileFilter {
    std::string text;
    std::string pattern;
};

struct FileDialogRequest {
    bool bOpen = true;  // an open dialog, else a save dialog
    std::string title;
    std::vector<FileFilter> filters;
    int32_t nFilterIndex = 1;       // the filter selected at first, counted from 1
    std::string defExt;             // added with a dot to a name typed without one; empty: none
    bool bOverwritePrompt = false;  // a save dialog asks before it accepts an existing file
    bool bHideReadOnly = false;     // no read-only check box
};

class WindowServices {
  public:
    virtual ~WindowServices() = default;

    // Marks the whole client area for a later paint, without erasing; requests made before that
    // paint merge into one.
    virtual void Invalidate() = 0;
    // Within a paint: copies a 24-bit image (blue, green, red, bottom row first, rows width × 3
    // bytes apart) one to one with its top-left corner at client point (x, y).
    virtual void PutImage(int32_t x, int32_t y, int32_t width, int32_t height,
                          const uint8_t* pBits) = 0;
    // Runs a modal file dialog. path holds the initial name and receives the chosen path, both
    // as the bytes of the file name (Qt's dialog can offer only names that are valid UTF-8).
    // Returns IDOK when a file was chosen.
    virtual int32_t DoFileDialog(const FileDialogRequest& request, std::string& path) = 0;
    // Runs a modal message box (texts in UTF-8) and returns the button pressed.
    virtual int32_t MessageBox(const char* szText, const char* szCaption, uint32_t nType) = 0;
    // Destroys the window, which ends the program.
    virtual void DestroyWindow() = 0;
};
