// How the Tiled reader takes a number the way Qt's QString::toInt does, which is how Tiled itself
// reads a TMX map's "infinite" and a JSON map's when it is a string.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "tiled_reader.h"

namespace {

TEST(QtToInt, WhiteSpaceSignAndTheBoundsOf32Bits) {
    const struct {
        std::string_view text;
        int64_t value;
    } cases[] = {
        {"26", 26},
        {" \t\n\v\f\r26 \t\n\v\f\r", 26},  // every ASCII space Qt trims, CR the last of them
        {"+7", 7},
        {"-7", -7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"", 0},
        {"-", 0},
        {"1 2", 0},
        {"0x1", 0},
        {"\x0e"
         "1",
         0},  // the byte after CR is no space
        {"1\x1f", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tiled_read::QtToInt(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
