#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace quernal {

// One field's value as the store hands it over. Yes/No fields come back as booleans;
// Text, Long and Integer as text and integers. A null reads as the empty text, 0 or false.
class FieldValue {
public:
    FieldValue() = default;
    FieldValue(std::string text) : m_value(std::move(text)) {}
    FieldValue(const char* text) : m_value(std::string(text)) {}
    FieldValue(std::int64_t number) : m_value(number) {}
    FieldValue(int number) : m_value(static_cast<std::int64_t>(number)) {}
    FieldValue(double number) : m_value(number) {}
    FieldValue(bool flag) : m_value(flag) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }

    std::string toText() const;
    std::int64_t toInteger() const;
    bool toBool() const;

    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, bool>;
    const Storage& storage() const { return m_value; }

    bool operator==(const FieldValue&) const = default;

private:
    Storage m_value;
};

} // namespace quernal
