/*
 * Title and menu texts are UTF-8, which CQtWindow decodes with QString::fromUtf8; the start-up
 * failures go to stderr as single lines.
 */
#pragma once
// Every text the editor's window and its start-up show, in one place.

constexpr const char* TEXT_WINDOW_TITLE = "Редактор карт Korridon";
constexpr const char* TEXT_MENU_FILE = "Файл";
constexpr const char* TEXT_MENU_OPEN_MAP = "Открыть карту";
constexpr const char* TEXT_MENU_SAVE_MAP = "Сохранить карту";
constexpr const char* TEXT_MENU_CLEAR_FIELD = "Очистить поле";
constexpr const char* TEXT_MENU_EXIT = "Выход";

// Names the same three variables that HasDisplay tests; an empty one counts as unset there.
constexpr const char* TEXT_NO_DISPLAY =
    "korridon-editor: no display to show the window on (DISPLAY, WAYLAND_DISPLAY and "
    "QT_QPA_PLATFORM are unset)";
constexpr const char* TEXT_DISPLAY_UNREACHABLE =
    "korridon-editor: cannot open the display to show the window on";
constexpr const char* TEXT_NO_WINDOW = "korridon-editor: the window could not be created";
