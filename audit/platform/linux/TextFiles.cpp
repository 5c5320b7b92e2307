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

} // namespace quernal
