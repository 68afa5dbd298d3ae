#pragma once
// The editing state of the open level and everything the user does to it: pointer editing and
// the commands of the "Файл" menu.

#include <cstddef>
#include <cstdint>

#include "field.h"
#include "window_services.h"

// Where the two images stand in the client area.
constexpr int32_t VIEW_LEFT = 10;
constexpr int32_t STRIP_TOP = 210;

// Key-state flags of a pointer event.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;

// Menu command ids.
constexpr int32_t IDM_OPEN_MAP = 100;
constexpr int32_t IDM_SAVE_MAP = 101;
constexpr int32_t IDM_CLEAR_FIELD = 102;
constexpr int32_t IDM_EXIT = 103;

constexpr size_t PATH_CAPACITY = 16384;  // bytes of m_szPath, its terminating NUL included

class CEditor {
  public:
    explicit CEditor(WindowServices& services) : m_services(services) {}
    CEditor(const CEditor&) = delete;
    CEditor& operator=(const CEditor&) = delete;

    // Pointer events with their key-state flags and client point; each returns whether the view
    // must be repainted.
    bool OnLButtonDown(uint32_t nFlags, int32_t x, int32_t y);
    bool OnRButtonDown(uint32_t nFlags, int32_t x, int32_t y);
    bool OnMouseMove(uint32_t nFlags, int32_t x, int32_t y);

    // The menu commands.
    void OnOpenMap();
    void OnSaveMap();
    void OnClearField();
    void OnExit();

    Field m_field{};
    uint8_t m_nTool = CELL_EMPTY;       // the selected kind, 0 to 6
    char m_szPath[PATH_CAPACITY] = {};  // the path last chosen in either file dialog

  protected:
    WindowServices& m_services;

  private:
    bool ChoosePath(const FileDialogRequest& request, const char* szError);
};
