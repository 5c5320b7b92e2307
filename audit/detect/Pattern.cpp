#include "audit/detect/Pattern.h"

namespace quernal {

namespace {

std::string Describe(std::string_view pattern, const char* fault)
{
    return "The pattern \"" + std::string(pattern) + "\" is not valid: " + fault + ".";
}

} // namespace

Pattern::Pattern(std::string_view pattern) : m_text(pattern)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(pattern[i]); };
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        Token token;
        if (c == '*') {
            // Neighbouring stars mean the same as one; keeping one keeps backtracking short.
            if (m_tokens.empty() || !m_tokens.back().star) {
                token.star = true;
                m_tokens.push_back(token);
            }
            ++i;
            continue;
        }
        if (c == '?') {
            token.accepts.set();
        } else if (c == '#') {
            for (int d = '0'; d <= '9'; ++d)
                token.accepts.set(d);
        } else if (c == '[') {
            const std::size_t close = pattern.find(']', i + 1);
            if (close == std::string_view::npos)
                throw InvalidPattern(Describe(pattern, "a \"[\" is not closed by \"]\""));
            std::size_t first = i + 1;
            const bool negated = first < close && pattern[first] == '!';
            if (negated)
                ++first;
            if (!negated && first == close) {
                // "[]" stands for the empty text: it adds nothing to match.
                i = close + 1;
                continue;
            }
            for (std::size_t k = first; k < close; ++k) {
                // A "-" never opens a range, so one first or last in the list is itself.
                if (pattern[k] != '-' && k + 2 < close && pattern[k + 1] == '-') {
                    const unsigned char low = byteAt(k);
                    const unsigned char high = byteAt(k + 2);
                    if (high < low)
                        throw InvalidPattern(Describe(pattern, "a range in \"[...]\" falls"));
                    for (unsigned v = low; v <= high; ++v)
                        token.accepts.set(v);
                    k += 2;
                } else {
                    token.accepts.set(byteAt(k));
                }
            }
            if (negated)
                token.accepts.flip();
            i = close + 1;
            m_tokens.push_back(token);
            continue;
        } else {
            token.accepts.set(byteAt(i));
        }
        m_tokens.push_back(token);
        ++i;
    }
}

bool Pattern::Matches(std::string_view text) const
{
    // Every token but "*" takes exactly one character, so the classic greedy walk that
    // returns to the latest star on a mismatch finds a match whenever one exists.
    const std::size_t n = text.size();
    const std::size_t m = m_tokens.size();
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starToken = m;
    std::size_t starText = 0;
    while (t < n) {
        if (p < m && !m_tokens[p].star && m_tokens[p].accepts.test(static_cast<unsigned char>(text[t]))) {
            ++t;
            ++p;
        } else if (p < m && m_tokens[p].star) {
            starToken = p++;
            starText = t;
        } else if (starToken != m) {
            p = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < m && m_tokens[p].star)
        ++p;
    return p == m;
}

bool MatchesLike(std::string_view text, std::string_view pattern)
{
    return Pattern(pattern).Matches(text);
}

} // namespace quernal
