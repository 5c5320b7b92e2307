#pragma once

#include <cstring>

namespace quernal {

// "--help" or "-h" anywhere among the arguments: the usage is printed whatever else is given.
inline bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

} // namespace quernal
