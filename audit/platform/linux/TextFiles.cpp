/*
 * Reads whole small files and gives the values of hexadecimal digits.
 */
#include "audit/platform/linux/TextFiles.h"

#include <fstream>
#include <iterator>

namespace quernal {

std::string ReadSmallTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Letters count on from ten: 'c' gives 2 + 10 = 12.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace quernal
