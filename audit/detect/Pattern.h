#pragma once

#include <bitset>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quernal {

// A pattern text that cannot be compiled: an unclosed "[" or a falling range such as "[z-a]".
class InvalidPattern : public std::invalid_argument {
public:
    explicit InvalidPattern(const std::string& message) : std::invalid_argument(message) {}
};

// The one matcher of the program: file patterns, the exclusion list and the whole date
// detection use it. A pattern covers the whole text; "*" is any run (also none), "?" one
// character, "#" one digit, "[list]" one character of the list (ranges like a-z allowed),
// "[!list]" one character not in it. Every other character stands for itself. Text is
// bytes and comparison is by byte value, so letters match in one case only.
//
// List details: "[]" matches the empty text, "[!]" any one character, a "-" first or last in
// a list stands for itself, and a list ends at the first "]".
class Pattern {
public:
    // Throws InvalidPattern with a text that names the pattern and the fault.
    explicit Pattern(std::string_view pattern);

    bool Matches(std::string_view text) const;

private:
    struct Token {
        bool star = false;
        std::bitset<256> accepts;   // for a one-character token
    };

    // Where the tokens sit when the pattern has no star or its only star at one end.
    enum class Anchor { None, Whole, Start, End };

    bool TokensMatchAt(std::string_view text, std::size_t at, std::size_t firstToken, std::size_t tokenCount) const;

    std::vector<Token> m_tokens;
    Anchor m_anchor = Anchor::None;
};

// Compiles and matches in one call; for patterns used once.
bool MatchesLike(std::string_view text, std::string_view pattern);

} // namespace quernal
