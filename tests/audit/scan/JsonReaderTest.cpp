/*
 * Tests ParseJson, which turns a whole text into a JsonValue tree, and ReadJsonParts, which reads
 * a stream and hands back only the values on the requested paths. The cases cover escapes and
 * surrogate pairs decoded to UTF-8, and numbers kept as their source text. They also cover refusal
 * of malformed text and of very deep nesting, and fault messages carrying byte offsets, including
 * for strings longer than one stream piece.
 */
#include "audit/scan/JsonReader.h"

#include <gtest/gtest.h>

#include <sstream>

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
    // Member returns null both for a missing key and on a value that is not an object.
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
    // A thousand nested arrays must be refused with JsonSyntaxError rather than parsed by deep
    // recursion.
    EXPECT_THROW(ParseJson(std::string(1000, '[') + std::string(1000, ']')), JsonSyntaxError)
        << "nesting deep enough to exhaust the stack is refused";
}

// Long texts cross the pieces a stream is read in: strings, numbers and faults across them.
TEST(JsonReader, ReadsOnlyTheWantedPartsOfAStream)
{
    const std::string filler(100000, 'x');
    std::string text = "{\"version\": \"2.1.0\", \"skip\": [\"" + filler + "\", {\"keep\": 1}], \"runs\": [";
    for (int i = 0; i < 3; ++i)
        text += std::string(i ? ", " : "") + "{\"note\": \"" + filler + "\", \"keep\": {\"id\": \"k" + std::to_string(i) +
                "\\u00e9\", \"n\": 1" + std::string(70000, '0') + "}}";
    text += "], \"keep\": 7}";
    std::istringstream in(text);
    std::vector<std::string> taken;
    // "[]" steps into every element of an array. Containers on the way to a wanted value are
    // reported as "[" or "{", so the keep object under skip, whose path matches neither list,
    // never appears.
    ReadJsonParts(in, {{"runs", "[]", "keep", "id"}, {"keep"}}, [&](const JsonPath& path, JsonValue value) {
        std::string line;
        for (const std::string& step : path)
            line += step + "/";
        if (const std::string* string = value.AsString())
            line += *string;
        else if (const auto* number = std::get_if<JsonValue::Number>(&value.value))
            line += number->text;
        else
            line += value.AsArray() ? "[" : "{";
        taken.push_back(line);
    });
    const std::vector<std::string> expected = {
        "{",   // the top, on the way
        "runs/[",
        "runs/[]/{",
        "runs/[]/keep/{",
        "runs/[]/keep/id/k0\xC3\xA9",
        "runs/[]/{",
        "runs/[]/keep/{",
        "runs/[]/keep/id/k1\xC3\xA9",
        "runs/[]/{",
        "runs/[]/keep/{",
        "runs/[]/keep/id/k2\xC3\xA9",
        "keep/7",
    };
    EXPECT_EQ(taken, expected);

    const auto faultOf = [](const std::string& bad) {
        std::istringstream stream(bad);
        try {
            ReadJsonParts(stream, {{"a"}}, [](const JsonPath&, JsonValue) {});
        } catch (const JsonSyntaxError& error) {
            return std::string(error.what());
        }
        return std::string("no fault");
    };
    // Offsets count from 0. Here 2 + 100000 + 3 bytes bring "tru" to offsets 100005 to 100007, so
    // the fault is the "]" at 100008. In the next case the text ends at 100007, and in the last,
    // "x" sits at 9.
    EXPECT_EQ(faultOf("[\"" + filler + "\", tru]"), "JSON: unexpected character at byte 100008");
    EXPECT_EQ(faultOf("{\"a\": \"" + filler), "JSON: unterminated string at byte 100007");
    EXPECT_EQ(faultOf("{\"a\": 1} x"), "JSON: text after the value at byte 9");
}

} // namespace
