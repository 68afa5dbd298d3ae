#pragma once
// Texts made from korridon-map's format strings, for its messages and help.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

// The format with its first %s replaced by arg; a format without one as it is.
// Built by appending, not by replace(): GCC 12 warns (-Wrestrict) on the overlap check that
// libstdc++'s replace inlines, wrongly (GCC bug 105329).
inline std::string Quoted(const char* format, std::string_view arg) {
    const std::string_view whole = format;
    const size_t at = whole.find("%s");
    if (at == std::string_view::npos) {
        return std::string(whole);
    }
    std::string text(whole.substr(0, at));
    text.append(arg).append(whole.substr(at + 2));
    return text;
}

// A message from its text and values, however long. C variadic, as the printf attribute then lets
// the compiler check every call's values against its text, which a parameter pack would not.
// NOLINTNEXTLINE(cert-dcl50-cpp)
[[gnu::format(printf, 1, 2)]] inline std::string Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, copy);
        text.resize(static_cast<size_t>(n));
    }
    va_end(copy);
    return text;
}
