#pragma once

#include <string>
#include <string_view>

namespace quernal {

// Appends one row in PostgreSQL's COPY text format to a batch: fields separated by tabs,
// \N for NULL, backslash escapes, a newline at the end.
class CopyRow {
public:
    explicit CopyRow(std::string& batch) : m_batch(batch) {}
    void text(std::string_view text);
    void null();
    // A bytea value (\\x and hex digits).
    void bytes(std::string_view bytes);
    void end() { m_batch += '\n'; }

private:
    void separate();
    std::string& m_batch;
    bool m_first = true;
};

bool IsValidUtf8(std::string_view text);
// The text with each byte that is not part of valid UTF-8, and each NUL, as U+FFFD: the
// server takes only valid UTF-8 text.
std::string ValidUtf8(std::string_view text);

} // namespace quernal
