#pragma once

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

} // namespace quernal
