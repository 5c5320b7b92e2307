#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace quernal {

// A parsed JSON value: just enough to read back the logs this program writes. Numbers are
// kept as their text; strings as UTF-8.
struct JsonValue {
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue>;
    struct Number {
        std::string text;
    };
    std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> value;

    const JsonValue* Member(const std::string& name) const;   // null unless an object holding it
    const Array* AsArray() const { return std::get_if<Array>(&value); }
    const std::string* AsString() const { return std::get_if<std::string>(&value); }
};

class JsonSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one value of the text (RFC 8259), surrounded by white space only; throws
// JsonSyntaxError naming the byte offset of the first fault.
JsonValue ParseJson(const std::string& text);

// Where a value lies in a document: the names of the members that lead to it from the top,
// "[]" standing for any element of an array.
using JsonPath = std::vector<std::string>;

// Reads the one value of the stream as ParseJson reads a text, a piece at a time, and keeps
// only what is asked for: `take` is given each value whose path is one of `wanted`, whole,
// and each object or array on the way to one, empty, before what it holds. Everything else is
// checked and dropped, so that memory follows what is taken, not the length of the stream.
// A stream that cannot be read further ends the text.
void ReadJsonParts(std::istream& in, const std::vector<JsonPath>& wanted,
                   const std::function<void(const JsonPath&, JsonValue)>& take);

} // namespace quernal
