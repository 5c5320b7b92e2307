/*
 * Builds the ownership record of a file: its size, its host attributes, whether the path contains
 * the system folder, and the company, product and version names from its version resource. Each
 * ReadFileOwnership overload gathers the owner strings and size in its own way, either from the
 * path or from bytes already read. Both hand them to OwnershipOf, which cleans the names and
 * decides claimsOwnership.
 */
#include "audit/scan/OwnershipReading.h"

#include "audit/sysinfo/VersionResourceStrings.h"
#include "audit/text/AsciiText.h"

#include <sys/stat.h>

#include <optional>

namespace quernal {

namespace {

const char* const kUnknown = "Unknown";

// Names are UTF-8: a character is a lead byte together with the continuation bytes that
// follow it, so "ÖÖ" is two characters although it is four bytes.
std::size_t CharacterCount(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::int64_t FileLength(const std::string& realPath)
{
    struct stat info {};
    // A file that cannot be stat'ed counts as 0 bytes long.
    return ::stat(realPath.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

} // namespace

std::string CleanOwnerName(const std::string& name)
{
    std::string trimmed = TrimBlanks(name);
    // For example, " AB " trims to two characters and becomes Unknown, while "ABC" is kept.
    return CharacterCount(trimmed) > 2 ? trimmed : kUnknown;
}

namespace {

FileOwnership OwnershipOf(const std::string& path, const OwnershipContext& context, const OwnerStrings& owner,
                          std::int64_t size, int fd)
{
    FileOwnership ownership;
    const std::string& systemDir = context.systemDir;
    // An unknown system folder marks no file; an empty text would otherwise match every path.
    ownership.inSystemFolder = !systemDir.empty() && path.find(systemDir) != std::string::npos;

    // With an open descriptor the attributes are queried through it, instead of looking the path
    // up again.
    ownership.attributes = AttributeSummary(fd >= 0 ? context.attributes.GetOpenFileAttributes(path, fd)
                                                    : context.attributes.GetFileAttributes(path));
    ownership.company = CleanOwnerName(owner.company);
    ownership.product = CleanOwnerName(owner.product);
    ownership.productVersion = owner.productVersion;

    ownership.claimsOwnership = owner.legalCopyright;
    if (!ownership.claimsOwnership) {
        ownership.claimsOwnership = (!ownership.company.empty() && ownership.company != kUnknown) ||
                                    (!ownership.product.empty() && ownership.product != kUnknown);
    }
    // claimsOwnership is settled before BlankToSpace is applied, so it compares the cleaned names.
    BlankToSpace(ownership.company);
    BlankToSpace(ownership.product);
    BlankToSpace(ownership.productVersion);
    ownership.size = size;
    return ownership;
}

} // namespace

FileOwnership ReadFileOwnership(const std::string& path, const OwnershipContext& context)
{
    return OwnershipOf(path, context, ReadOwnerStrings(path), FileLength(path), -1);
}

FileOwnership ReadFileOwnership(const std::string& path, const OwnershipContext& context, std::string_view contents,
                                int fd)
{
    const MemoryResourceSource source(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
    const std::optional<VersionResource> resource = ReadVersionResource(source);
    // With no version resource in the bytes, empty owner strings are used, so company and product
    // come out as Unknown.
    return OwnershipOf(path, context, resource ? ReadOwnerStrings(*resource) : OwnerStrings{},
                       static_cast<std::int64_t>(contents.size()), fd);
}

} // namespace quernal
