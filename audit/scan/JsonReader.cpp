/*
 * Parses JSON from a whole string or from a stream read in 65536-byte pieces. Source hides where
 * the bytes come from behind Peek, Skip and TakeUntil, and keeps a running byte offset for error
 * messages. Parser is a recursive descent over that one cursor and throws JsonSyntaxError at the
 * first fault. ParseJson builds the full value tree through Document. ReadJsonParts walks the
 * stream with Part instead: it builds only the values on wanted paths, and parses everything else
 * just to check it.
 */
#include "audit/scan/JsonReader.h"

#include "audit/text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <istream>

namespace quernal {

namespace {

// Nesting deeper than this is refused rather than risking the stack on a hostile file.
constexpr int kMaxDepth = 200;

// The bytes of a text, whole or read from a stream a piece at a time.
class Source {
public:
    // Keeps pointers into text, which must outlive the Source; with no stream, Fill fails, so the
    // end of the text is the end of the input.
    explicit Source(const std::string& text) : m_begin(text.data()), m_at(m_begin), m_end(m_begin + text.size()) {}
    // Starts with an empty piece (all pointers null), so the first Peek calls Fill.
    explicit Source(std::istream& in) : m_in(&in), m_buffer(kPiece) {}

    // The next byte, or -1 at the end of the text.
    int Peek()
    {
        // At the end of a piece, Fill loads the next one; -1 is returned only when no more bytes
        // come.
        if (m_at == m_end && !Fill())
            return -1;
        return static_cast<unsigned char>(*m_at);
    }
    void Skip() { ++m_at; }
    // The bytes of earlier pieces plus the position in this one; for example, 5 bytes into the
    // third 65536-byte piece gives 131077.
    std::size_t Offset() const { return m_before + static_cast<std::size_t>(m_at - m_begin); }

    // Appends the bytes up to the first that `stop` holds to out, without a test per call.
    template <typename Stop>
    void TakeUntil(std::string& out, Stop stop)
    {
        // Each pass scans the current piece. If no stop byte turns up, the piece is used up, so
        // Peek refills it and the scan goes on. This repeats until a stop byte is found or the
        // input ends.
        while (Peek() >= 0) {
            const char* from = m_at;
            while (m_at != m_end && !stop(static_cast<unsigned char>(*m_at)))
                ++m_at;
            out.append(from, static_cast<std::size_t>(m_at - from));
            if (m_at != m_end)
                return;
        }
    }

private:
    static constexpr std::size_t kPiece = 1 << 16;

    bool Fill()
    {
        if (!m_in)
            return false;
        // The piece just finished is added to the offset before the buffer is reused.
        m_before += static_cast<std::size_t>(m_end - m_begin);
        m_in->read(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_begin = m_at = m_buffer.data();
        // A short or failed read gives a smaller piece, and zero bytes means the end of the input.
        m_end = m_begin + std::max<std::streamsize>(m_in->gcount(), 0);
        return m_at != m_end;
    }

    std::istream* m_in = nullptr;
    std::vector<char> m_buffer;
    const char* m_begin = nullptr;
    const char* m_at = nullptr;
    const char* m_end = nullptr;
    std::size_t m_before = 0;   // the bytes of the pieces before this one
};

class Parser {
public:
    explicit Parser(Source& source) : m_source(source) {}

    // A whole text must be one value followed by nothing but white space.
    JsonValue Document()
    {
        JsonValue value = Value(0);
        End();
        return value;
    }

    void Parts(const std::vector<JsonPath>& wanted, const std::function<void(const JsonPath&, JsonValue)>& take)
    {
        JsonPath path;
        // The empty path is a prefix of every wanted path, so the walk starts on the way to all of
        // them.
        Part(0, path, wanted, take);
        End();
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        // The offset is that of the byte being looked at when the fault was found.
        throw JsonSyntaxError("JSON: " + what + " at byte " + std::to_string(m_source.Offset()));
    }

    void End()
    {
        SkipSpace();
        if (m_source.Peek() >= 0)
            Fail("text after the value");
    }

    void SkipSpace()
    {
        // Only the four white-space bytes that JSON allows are skipped.
        for (int c = m_source.Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = m_source.Peek())
            m_source.Skip();
    }

    // Consumes c, after any white space, when it comes next; otherwise the cursor stays on that
    // byte.
    bool Take(char c)
    {
        SkipSpace();
        if (m_source.Peek() == static_cast<unsigned char>(c)) {
            m_source.Skip();
            return true;
        }
        return false;
    }

    void Expect(char c)
    {
        if (!Take(c))
            Fail(std::string("expected '") + c + "'");
    }

    void ExpectWord(const char* word)
    {
        // Checks every letter, including the one Value already peeked, so "nul" or "tru e" fails;
        // "trueX" passes here and fails at whatever reads next, such as End.
        for (const char* c = word; *c; ++c) {
            if (m_source.Peek() != static_cast<unsigned char>(*c))
                Fail("unexpected character");
            m_source.Skip();
        }
    }

    int First(int depth)
    {
        // Depth grows by one per enclosing array or object. The value 1 inside 201 nested [ ]
        // pairs sits at depth 201 and is refused.
        if (depth > kMaxDepth)
            Fail("nesting too deep");
        SkipSpace();
        const int c = m_source.Peek();
        if (c < 0)
            Fail("missing value");
        return c;
    }

    JsonValue Value(int depth)
    {
        // The first byte decides the kind of value; any other byte goes to NumberValue, which
        // refuses whatever cannot start a number.
        switch (First(depth)) {
        case '{': return {ObjectValue(depth)};
        case '[': return {ArrayValue(depth)};
        case '"': return {String()};
        case 't': ExpectWord("true"); return {true};
        case 'f': ExpectWord("false"); return {false};
        case 'n': ExpectWord("null"); return {nullptr};
        default: return {NumberValue()};
        }
    }

    // Shared by ObjectValue and Part, so both accept the same member syntax.
    std::string MemberName()
    {
        SkipSpace();
        if (m_source.Peek() != '"')
            Fail("expected a member name");
        std::string name = String();
        Expect(':');
        return name;
    }

    JsonValue::Object ObjectValue(int depth)
    {
        Expect('{');
        JsonValue::Object object;
        // An empty object is accepted, but a trailing comma is not, because a member name must
        // follow each ','.
        if (Take('}'))
            return object;
        do {
            std::string name = MemberName();
            // A repeated member name keeps the last value, which replaces the earlier one in the
            // map.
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

    // The value at path: taken whole when wanted, walked through when it leads to a wanted
    // one, and else walked through only to check it.
    void Part(int depth, JsonPath& path, const std::vector<JsonPath>& wanted,
              const std::function<void(const JsonPath&, JsonValue)>& take)
    {
        bool onTheWay = false;
        for (const JsonPath& one : wanted) {
            // Checks whether path is a prefix of this wanted path.
            if (one.size() >= path.size() && std::equal(path.begin(), path.end(), one.begin())) {
                if (one.size() == path.size()) {
                    // An exact match takes the whole value and stops here, even when another
                    // wanted path leads deeper into it.
                    take(path, Value(depth));
                    return;
                }
                onTheWay = true;
            }
        }
        // Reached only when no wanted path matches exactly; the byte is peeked, not consumed.
        const int c = First(depth);
        if (c != '{' && c != '[') {
            // A scalar is parsed only to check it, then dropped; a wanted path that expects more
            // below a scalar simply ends here.
            Value(depth);
            return;
        }
        const bool object = c == '{';
        // The empty container goes to take before its contents. With the wanted path {runs, [],
        // name}, take sees the top object, then runs, then the empty element objects, each
        // followed by its name, all in document order.
        if (onTheWay)
            take(path, object ? JsonValue{JsonValue::Object{}} : JsonValue{JsonValue::Array{}});
        // Consumes the '{' or '[' that First only peeked.
        m_source.Skip();
        if (Take(object ? '}' : ']'))
            return;
        do {
            // All array elements share the path step "[]", so a wanted path reaches every element
            // alike.
            path.push_back(object ? MemberName() : "[]");
            Part(depth + 1, path, wanted, take);
            // The same path object is shared down the recursion and is restored after each member
            // or element.
            path.pop_back();
        } while (Take(','));
        Expect(object ? '}' : ']');
    }

    JsonValue::Number NumberValue()
    {
        std::string text;
        // Appends a run of digits and tells whether any was taken.
        const auto digits = [&] {
            const std::size_t before = text.size();
            m_source.TakeUntil(text, [](unsigned char c) { return c < '0' || c > '9'; });
            return text.size() > before;
        };
        const auto takeIf = [&](char c) {
            if (m_source.Peek() != static_cast<unsigned char>(c))
                return false;
            text += c;
            m_source.Skip();
            return true;
        };
        takeIf('-');
        // A leading 0 takes no further integer digits: in "0123" the number is "0", and the "123"
        // after it fails at the next expected byte. A lone "-", or any other byte, fails here.
        if (!takeIf('0') && !digits())
            Fail("unexpected character");
        if (takeIf('.') && !digits())
            Fail("expected a digit");
        if (takeIf('e') || takeIf('E')) {
            if (!takeIf('+'))
                takeIf('-');
            if (!digits())
                Fail("expected a digit");
        }
        // The number is kept exactly as written, for example "-1.50e+3".
        return {std::move(text)};
    }

    std::uint32_t Hex4()
    {
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = m_source.Peek();
            if (c < 0)
                Fail("short \\u escape");
            m_source.Skip();
            // Each hex digit shifts in four bits, so "00e9" gives 0xE9.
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
        // Callers have already peeked the opening quote.
        m_source.Skip();   // the opening quote
        std::string out;
        while (true) {
            // Copies plain bytes in bulk; bytes from 0x80 up pass through unchanged.
            m_source.TakeUntil(out, [](unsigned char c) { return c == '"' || c == '\\' || c < 0x20; });
            const int c = m_source.Peek();
            if (c < 0)
                Fail("unterminated string");
            // Raw bytes below 0x20 must be escaped inside a JSON string.
            if (c < 0x20)
                Fail("control character in a string");
            m_source.Skip();
            if (c == '"')
                return out;
            const int e = m_source.Peek();
            if (e < 0)
                Fail("unterminated string");
            m_source.Skip();
            switch (e) {
            case '"': case '\\': case '/': out += static_cast<char>(e); break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t code = Hex4();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (m_source.Peek() != '\\')
                        Fail("lone surrogate");
                    m_source.Skip();
                    if (m_source.Peek() != 'u')
                        Fail("lone surrogate");
                    m_source.Skip();
                    const std::uint32_t low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail("lone surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    Fail("lone surrogate");
                }
                // Code points from escapes are stored as UTF-8, like the rest of the string.
                AppendUtf8(out, static_cast<char32_t>(code));
                break;
            }
            default: Fail("bad escape");
            }
        }
    }

    Source& m_source;
};

} // namespace

const JsonValue* JsonValue::Member(const std::string& name) const
{
    // Null for any value that is not an object, and for a name the object lacks.
    const Object* object = std::get_if<Object>(&value);
    if (!object)
        return nullptr;
    const auto found = object->find(name);
    return found == object->end() ? nullptr : &found->second;
}

JsonValue ParseJson(const std::string& text)
{
    // The Source points into text, which lives for the whole call.
    Source source(text);
    return Parser(source).Document();
}

void ReadJsonParts(std::istream& in, const std::vector<JsonPath>& wanted,
                   const std::function<void(const JsonPath&, JsonValue)>& take)
{
    // The stream is read into the Source's own buffer, one 65536-byte piece at a time.
    Source source(in);
    Parser(source).Parts(wanted, take);
}

} // namespace quernal
