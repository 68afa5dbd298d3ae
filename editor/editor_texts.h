#pragma once
// Every text the editor shows, in one place.

constexpr const char* TEXT_OPEN_TITLE = "Загрузка уровня";
constexpr const char* TEXT_SAVE_TITLE = "Сохранение уровня";
constexpr const char* TEXT_CANNOT_OPEN = "Не могу открыть файл";
constexpr const char* TEXT_CANNOT_WRITE = "Не могу записать файл";
constexpr const char* TEXT_CAPTION_ERROR = "Ошибка";
constexpr const char* TEXT_READ_CUT_SHORT =
    "Файл прочитан не полностью: часть карты не поместилась на поле";
constexpr const char* TEXT_CAPTION_WARNING = "Внимание";

constexpr const char* TEXT_CONFIRM_CLEAR = "Вы уверены, что Вы хотите очистить поле ?";
constexpr const char* TEXT_CONFIRM_EXIT = "Вы уверены, что Вы хотите выйти ?";
constexpr const char* TEXT_CAPTION_CONFIRM = "Подтвержение";
