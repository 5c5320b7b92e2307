#include "audit/detect/Pattern.h"

#include <algorithm>

namespace quernal {

namespace {

std::string Describe(std::string_view pattern, const char* fault)
{
    return "The pattern \"" + std::string(pattern) + "\" is not valid: " + fault + ".";
}

} // namespace

Pattern::Pattern(std::string_view pattern)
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
    const auto stars = std::count_if(m_tokens.begin(), m_tokens.end(), [](const Token& t) { return t.star; });
    if (stars == 0)
        m_anchor = Anchor::Whole;
    else if (stars == 1 && m_tokens.size() > 1 && m_tokens.front().star)
        m_anchor = Anchor::End;
    else if (stars == 1 && m_tokens.size() > 1 && m_tokens.back().star)
        m_anchor = Anchor::Start;
}

bool Pattern::TokensMatchAt(std::string_view text, std::size_t at, std::size_t firstToken, std::size_t tokenCount) const
{
    for (std::size_t k = 0; k < tokenCount; ++k) {
        if (!m_tokens[firstToken + k].accepts.test(static_cast<unsigned char>(text[at + k])))
            return false;
    }
    return true;
}

bool Pattern::Matches(std::string_view text) const
{
    const std::size_t n = text.size();
    const std::size_t m = m_tokens.size();
    // Every token but "*" takes exactly one character, so a pattern with its only star at one
    // end fixes where each of its other tokens lies: the date tables are all of this kind and
    // are matched for every candidate.
    switch (m_anchor) {
    case Anchor::Whole:
        return n == m && TokensMatchAt(text, 0, 0, m);
    case Anchor::End:
        return n >= m - 1 && TokensMatchAt(text, n - (m - 1), 1, m - 1);
    case Anchor::Start:
        return n >= m - 1 && TokensMatchAt(text, 0, 0, m - 1);
    case Anchor::None:
        break;
    }
    // Otherwise the classic greedy walk that returns to the latest star on a mismatch finds a
    // match whenever one exists.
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
