#include "audit/scan/JsonReader.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

TEST(JsonReader, ReadsNestedValuesAndDecodesEscapes)
{
    const JsonValue value = ParseJson(
        " {\"a\": [1, -2.5e3, true, false, null, {}], \"s\": \"q\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\", \"o\": {\"k\": []}} ");
    const JsonValue::Array* a = value.Member("a")->AsArray();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 6u);
    EXPECT_EQ(std::get<JsonValue::Number>((*a)[1].value).text, "-2.5e3");
    EXPECT_EQ(std::get<bool>((*a)[2].value), true);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>((*a)[4].value));
    EXPECT_EQ(*value.Member("s")->AsString(), "q\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_TRUE(value.Member("o")->Member("k")->AsArray()->empty());
    EXPECT_EQ(value.Member("missing"), nullptr);
    EXPECT_EQ((*a)[0].Member("k"), nullptr) << "a number has no members";
}

TEST(JsonReader, RefusesWhatIsNotJson)
{
    const char* const bad[] = {
        "",
        "{",
        "{\"a\" 1}",
        "[1,]",
        "[1 2]",
        "\"open",
        "\"tab\there\"",
        "\"\\x\"",
        "\"\\ud800\"",          // a lone high surrogate
        "\"\\udc00\"",          // a lone low one
        "01",
        "1.",
        "-",
        "tru",
        "{} {}",
        "{\"a\": 1,}",
    };
    for (const char* text : bad)
        EXPECT_THROW(ParseJson(text), JsonSyntaxError) << text;
    EXPECT_THROW(ParseJson(std::string(1000, '[') + std::string(1000, ']')), JsonSyntaxError)
        << "nesting deep enough to exhaust the stack is refused";
}

} // namespace
