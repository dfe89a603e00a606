#include "console/answer.h"

#include <gtest/gtest.h>

namespace dudi {
namespace {

TEST(TakeAnswer, TakesOneItemOrRefusesTheLine) {
    const struct {
        const char* line;
        std::optional<std::string> answer;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"3", "3"},
        {"  abc  ", "abc"},
        {" \t\nabc", "abc"},
        {"abc\t", "abc\t"},  // only blanks are cut at the end
        {"abc\t ", "abc\t"},
        {"a b  ", "a b"},
        {"a\"b", "a\"b"},  // a mark inside an unquoted item is a character
        {"\"  abc  \"", "  abc  "},
        {"  \"x\"  \t", "x"},
        {"\"a,b\"", "a,b"},
        {"\"abc", "abc"},  // no closing mark: everything after the opening one
        {"\"abc  ", "abc  "},
        {"\"\"", ""},
        {"a,b", std::nullopt},
        {"a,", std::nullopt},
        {",", std::nullopt},
        {"\"a\"b", std::nullopt},
        {"\"a\" ,", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(takeAnswer(c.line), c.answer);
    }
}

}  // namespace
}  // namespace dudi
