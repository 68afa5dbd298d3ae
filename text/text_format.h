#pragma once
// Texts made from korridon-map's format strings, for its messages and help.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

// The format with its first %s replaced by arg; a format without one as it is.
inline std::string Quoted(const char* format, std::string_view arg) {
    std::string text = format;
    const size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, arg);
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
