#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tasklens {

// A value from INI text: section and key names match in any letter case, the value loses
// its surrounding blanks and one pair of enclosing quotes. nullopt when the key is absent.
std::optional<std::string> ProfileValue(std::string_view iniText, std::string_view section, std::string_view key);

} // namespace tasklens
