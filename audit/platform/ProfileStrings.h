#pragma once

#include <string>

namespace quernal {

// INI files read and written with the profile-string rules the program's settings files
// have always followed: section and key names match without regard to case, the value is
// trimmed and loses one pair of enclosing quotes, ";" starts a comment line. A missing
// file, section or key reads as the fallback.
std::string ReadProfileString(const std::string& iniPath, const std::string& section,
                              const std::string& key, const std::string& fallback = {});

// Sets key=value in the section, creating the file, the section or the key as needed and
// keeping every other line as it was. Returns false when the file cannot be written.
bool WriteProfileString(const std::string& iniPath, const std::string& section,
                        const std::string& key, const std::string& value);

} // namespace quernal
