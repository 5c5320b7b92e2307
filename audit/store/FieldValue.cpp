/*
 * Converts a stored value to text, integer or boolean by visiting whichever alternative it holds;
 * a null gives empty text, 0 or false.
 */
#include "audit/store/FieldValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quernal {

std::string FieldValue::toText() const
{
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(double d) const
        {
            // std::to_chars writes the shortest text that reads back as the same double (0.5 gives
            // "0.5"), well inside 64 characters.
            char buffer[64];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
            return std::string(buffer, result.ptr);
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
    };
    return std::visit(Visitor{}, m_value);
}

std::int64_t FieldValue::toInteger() const
{
    struct Visitor {
        std::int64_t operator()(std::monostate) const { return 0; }
        std::int64_t operator()(std::int64_t n) const { return n; }
        // Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
        std::int64_t operator()(double d) const { return static_cast<std::int64_t>(std::llround(d)); }
        // Only leading digits count: "12abc" gives 12, "abc" gives 0.
        std::int64_t operator()(const std::string& s) const { return std::strtoll(s.c_str(), nullptr, 10); }
        std::int64_t operator()(bool b) const { return b ? 1 : 0; }
    };
    return std::visit(Visitor{}, m_value);
}

bool FieldValue::toBool() const
{
    // Anything other than a boolean is true when its integer is nonzero: text "0" and 0.4 (rounded
    // to 0) are false.
    if (const bool* b = std::get_if<bool>(&m_value))
        return *b;
    return toInteger() != 0;
}

} // namespace quernal
