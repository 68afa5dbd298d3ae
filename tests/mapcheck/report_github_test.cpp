// GitHub's workflow commands escaped as the github report writes them, called directly.

#include <gtest/gtest.h>

#include <string>

#include "report_format.h"

namespace {

TEST(Report, GithubEscaping) {
    struct Case {
        std::string text;
        std::string message;
        std::string property;
    };
    const Case cases[] = {
        {"plain.txt", "plain.txt", "plain.txt"},
        {"100%", "100%25", "100%25"},
        {"%0A", "%250A", "%250A"},
        {"a\r\nb", "a%0D%0Ab", "a%0D%0Ab"},
        {"a:b,c", "a:b,c", "a%3Ab%2Cc"},
        {"::warning::x", "::warning::x", "%3A%3Awarning%3A%3Ax"},
        {"-rf.txt", "-rf.txt", "-rf.txt"},
        {"\"q\" \\b", "\"q\" \\b", "\"q\" \\b"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"\xE9t\xE9", "\xEF\xBF\xBDt\xEF\xBF\xBD", "\xEF\xBF\xBDt\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GithubMessage(c.text), c.message) << c.text;
        EXPECT_EQ(GithubProperty(c.text), c.property) << c.text;
    }
}

}  // namespace
