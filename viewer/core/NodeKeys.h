#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tasklens {

// Tree keys are a prefix followed by numbers in the number form, so each number carries
// its leading blank: "P 3" (process 3), "M 3" (its modules), "Mi 7 3" (module 7 of this
// refresh, under process 3).
std::string KeyWithNumber(std::string_view prefix, std::size_t number);

bool IsProcessKey(std::string_view key); // begins with "P"
bool IsItemKey(std::string_view key);    // holds a lower-case "i"
// The process number of a process key, read from its second character on; 0 when none.
std::size_t ProcessNumberOfKey(std::string_view key);

} // namespace tasklens
