#pragma once

#include <cstring>
#include <iostream>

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

// "--version" anywhere among the arguments: prints "PROGRAM VERSION", the version the build took
// from debian/changelog, whatever else is given.
inline bool AnswersVersion(int argc, char** argv, const char* program)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << program << " " << QUERNAL_VERSION << "\n";
            return true;
        }
    }
    return false;
}

} // namespace quernal
