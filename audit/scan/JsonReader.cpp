#include "audit/scan/JsonReader.h"

#include "audit/detect/ByteSearch.h"

#include <cstdint>

namespace quernal {

namespace {

// Nesting deeper than this is refused rather than risking the stack on a hostile file.
constexpr int kMaxDepth = 200;

class Parser {
public:
    explicit Parser(const std::string& text) : m_text(text) {}

    JsonValue Document()
    {
        JsonValue value = Value(0);
        SkipSpace();
        if (m_at != m_text.size())
            Fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw JsonSyntaxError("JSON: " + what + " at byte " + std::to_string(m_at));
    }

    void SkipSpace()
    {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool Take(char c)
    {
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    void Expect(char c)
    {
        if (!Take(c))
            Fail(std::string("expected '") + c + "'");
    }

    bool TakeWord(const char* word)
    {
        const std::string w(word);
        if (m_text.compare(m_at, w.size(), w) != 0)
            return false;
        m_at += w.size();
        return true;
    }

    JsonValue Value(int depth)
    {
        if (depth > kMaxDepth)
            Fail("nesting too deep");
        SkipSpace();
        if (m_at >= m_text.size())
            Fail("missing value");
        const char c = m_text[m_at];
        if (c == '{')
            return {ObjectValue(depth)};
        if (c == '[')
            return {ArrayValue(depth)};
        if (c == '"')
            return {String()};
        if (TakeWord("true"))
            return {true};
        if (TakeWord("false"))
            return {false};
        if (TakeWord("null"))
            return {nullptr};
        return {NumberValue()};
    }

    JsonValue::Object ObjectValue(int depth)
    {
        Expect('{');
        JsonValue::Object object;
        if (Take('}'))
            return object;
        do {
            SkipSpace();
            if (m_at >= m_text.size() || m_text[m_at] != '"')
                Fail("expected a member name");
            std::string name = String();
            Expect(':');
            object[std::move(name)] = Value(depth + 1);
        } while (Take(','));
        Expect('}');
        return object;
    }

    JsonValue::Array ArrayValue(int depth)
    {
        Expect('[');
        JsonValue::Array array;
        if (Take(']'))
            return array;
        do
            array.push_back(Value(depth + 1));
        while (Take(','));
        Expect(']');
        return array;
    }

    JsonValue::Number NumberValue()
    {
        const std::size_t start = m_at;
        const auto digits = [&] {
            const std::size_t from = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            return m_at > from;
        };
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == '0')
            ++m_at;
        else if (!digits())
            Fail("unexpected character");
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            ++m_at;
            if (!digits())
                Fail("expected a digit");
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
                ++m_at;
            if (!digits())
                Fail("expected a digit");
        }
        return {m_text.substr(start, m_at - start)};
    }

    std::uint32_t Hex4()
    {
        if (m_at + 4 > m_text.size())
            Fail("short \\u escape");
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                Fail("bad \\u escape");
        }
        return code;
    }

    std::string String()
    {
        ++m_at;   // the opening quote
        std::string out;
        while (true) {
            if (m_at >= m_text.size())
                Fail("unterminated string");
            const char c = m_text[m_at++];
            if (c == '"')
                return out;
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                Fail("unterminated string");
            const char e = m_text[m_at++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t code = Hex4();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (!TakeWord("\\u"))
                        Fail("lone surrogate");
                    const std::uint32_t low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail("lone surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    Fail("lone surrogate");
                }
                AppendUtf8(out, static_cast<char32_t>(code));
                break;
            }
            default: Fail("bad escape");
            }
        }
    }

    const std::string& m_text;
    std::size_t m_at = 0;
};

} // namespace

const JsonValue* JsonValue::Member(const std::string& name) const
{
    const Object* object = std::get_if<Object>(&value);
    if (!object)
        return nullptr;
    const auto found = object->find(name);
    return found == object->end() ? nullptr : &found->second;
}

JsonValue ParseJson(const std::string& text)
{
    return Parser(text).Document();
}

} // namespace quernal
