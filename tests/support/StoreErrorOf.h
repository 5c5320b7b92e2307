#pragma once

#include "audit/store/StoreError.h"

#include <functional>
#include <string>

namespace tqxtest {

// The text of the store error an action throws, or "(no error)".
inline std::string StoreErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const quernal::StoreError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace tqxtest
