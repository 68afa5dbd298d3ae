#pragma once
// Table-driven tests print their rows by name, not as bytes, and name each instance after it.
// GoogleTest finds PrintTo by argument-dependent lookup, so a test file whose rows live in an
// unnamed namespace brings it in there: `using case_names::PrintTo;`.

#include <cctype>
#include <ostream>
#include <string>

namespace case_names {

template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A row's name as a test name: anything but letters and digits becomes '_'.
inline const auto CASE_NAME = [](const auto& info) {
    std::string out;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return out;
};

}  // namespace case_names
