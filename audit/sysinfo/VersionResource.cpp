/*
 * Parses Windows version resources. ReadVersionResource finds the block through
 * VersionResourceImage, reads at most 64 KiB of it, and lets ParseVersionBlock check the root node
 * and cut the block to the root's length. Each query walks the block tree along a
 * backslash-separated path in FindNode, parsing nodes from the raw bytes on every call, so a
 * VersionResource holds only the bytes and the layout flag. ParseNode clamps each offset to the
 * end of its node, and each child is parsed against its parent's end. Texts come out as UTF-8 from
 * UTF-16 or the Western code page, and FirstTranslation with TranslationKey gives the string-table
 * name of a language.
 */
#include "audit/sysinfo/VersionResource.h"

#include "audit/sysinfo/VersionResourceBytes.h"
#include "audit/sysinfo/VersionResourceImage.h"
#include "audit/text/Utf8.h"

#include <algorithm>
#include <cstdio>

namespace quernal {

namespace {

constexpr std::uint16_t kVersionInfoId = 1;
// A block's length field is 16 bits wide, so no version resource is longer.
constexpr std::size_t kMaxBlock = 0xFFFF;
// Counts code points, not bytes: one UTF-8 result can take up to four bytes per character.
constexpr std::size_t kMaxTextCharacters = 255;
// Thirteen 32-bit fields of 4 bytes each, read in order by ReadFixedFileInfo.
constexpr std::size_t kFixedInfoSize = 52;
// In the 32-bit layout a type word of 1 makes the value length count 16-bit units. Any other type
// counts bytes, and the 16-bit layout, which has no type word, always counts bytes.
constexpr std::uint16_t kTextValue = 1;

// One node of the block tree: a length, a value length, (in the 32-bit layout) a type, a
// NUL-terminated key, the value and the children, each start rounded up to 4 bytes.
struct Node {
    // Every offset is absolute within the whole block and lies between the node's start and its
    // end.
    std::size_t end = 0;
    std::size_t keyStart = 0;
    std::size_t keyEnd = 0;      // the terminating NUL
    std::size_t valueStart = 0;
    std::size_t valueBytes = 0;
    std::size_t childrenStart = 0;
};

std::size_t RoundUp4(std::size_t offset)
{
    // Adds 3, then clears the low two bits: 13 gives 16, and 16 stays 16.
    return (offset + 3) & ~std::size_t{3};
}

// limit is the exclusive end of the enclosing node, or of the block for the root. The header holds
// the length and the value length, plus a type word in the 32-bit layout.
std::optional<Node> ParseNode(const VersionResourceBytes& bytes, std::size_t at, std::size_t limit, bool wide)
{
    const std::size_t headerSize = wide ? 6 : 4;
    // Testing at > limit first keeps limit - at from wrapping below zero.
    if (at > limit || !bytes.has(at, headerSize))
        return std::nullopt;
    const std::size_t length = bytes.le16(at);
    // The length must cover at least the header and must not run past limit. With at = 8 and limit
    // = 40, a length of 36 is refused because 36 > 32.
    if (length < headerSize || length > limit - at)
        return std::nullopt;
    Node node;
    node.end = at + length;
    node.keyStart = at + headerSize;
    const std::size_t unit = wide ? 2 : 1;
    std::size_t key = node.keyStart;
    // Steps one character unit at a time, 2 bytes when wide, and stops at the first NUL unit
    // inside the node.
    while (key + unit <= node.end && (wide ? bytes.le16(key) != 0 : bytes.u8(key) != 0))
        key += unit;
    if (key + unit > node.end)
        return std::nullopt;   // a key without its NUL
    node.keyEnd = key;

    const std::uint16_t valueLength = bytes.le16(at + 2);
    const bool text = wide && bytes.le16(at + 4) == kTextValue;
    // Clamping to end turns a key that fills the node into an empty value instead of an offset
    // past the node.
    node.valueStart = std::min(RoundUp4(key + unit), node.end);
    // A wide text node with a value length of 5 takes 10 bytes, then is cut to what is left of the
    // node.
    node.valueBytes = std::min<std::size_t>(text ? std::size_t{valueLength} * 2 : valueLength,
                                            node.end - node.valueStart);
    node.childrenStart = std::min(RoundUp4(node.valueStart + node.valueBytes), node.end);
    return node;
}

// Lowers only A to Z and passes every other code through, so names compare without regard to ASCII
// case.
char FoldAscii(unsigned code)
{
    return static_cast<char>(code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code);
}

bool KeyEquals(const VersionResourceBytes& bytes, const Node& node, std::string_view name, bool wide)
{
    const std::size_t unit = wide ? 2 : 1;
    // Compares character counts first: a wide key of 11 characters spans 22 bytes.
    if ((node.keyEnd - node.keyStart) / unit != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned code = wide ? bytes.le16(node.keyStart + i * 2) : bytes.u8(node.keyStart + i);
        // A stored key with any code above 0x7F never matches.
        if (code > 0x7F || FoldAscii(code) != FoldAscii(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// Empty path segments are skipped, from a leading "\" or from "\\", so "\" alone returns the root.
std::optional<Node> FindNode(const VersionResource& resource, std::string_view path)
{
    const VersionResourceBytes bytes(resource.block);
    auto node = ParseNode(bytes, 0, bytes.size(), resource.wide);
    while (node && !path.empty()) {
        const std::size_t separator = path.find('\\');
        const std::string_view name = path.substr(0, separator);
        path = separator == std::string_view::npos ? std::string_view{} : path.substr(separator + 1);
        if (name.empty())
            continue;
        std::optional<Node> match;
        std::size_t child = node->childrenStart;
        // Children are tried in stored order, and the first case-insensitive match wins, so a
        // later duplicate is never seen.
        while (!match && child < node->end) {
            const auto candidate = ParseNode(bytes, child, node->end, resource.wide);
            if (!candidate)
                break;   // a damaged child hides itself and everything after it
            if (KeyEquals(bytes, *candidate, name, resource.wide))
                match = candidate;
            // The next sibling starts at this child's end, rounded up to 4.
            child = RoundUp4(candidate->end);
        }
        // When no child matches, node becomes empty, which ends the loop and the lookup.
        node = match;
    }
    return node;
}

// 16-bit resources hold texts in the Windows Western code page; 0x80-0x9F are its extra signs.
char32_t FromWindows1252(std::uint8_t byte)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // Bytes outside 0x80 to 0x9F become the code point of the same value.
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

// Stops at a NUL, at end, at a cut-off final unit, or after 255 characters, whichever comes first.
std::string DecodeText(const VersionResourceBytes& bytes, std::size_t start, std::size_t end, bool wide)
{
    std::string text;
    std::size_t characters = 0;
    std::size_t at = start;
    while (characters < kMaxTextCharacters) {
        char32_t code = 0;
        if (wide) {
            if (at + 2 > end)
                break;
            code = bytes.le16(at);
            at += 2;
            if (code >= 0xD800 && code < 0xDC00 && at + 2 <= end && bytes.le16(at) >= 0xDC00 &&
                bytes.le16(at) < 0xE000) {
                // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (bytes.le16(at) - 0xDC00);
                at += 2;
            } else if (code >= 0xD800 && code < 0xE000) {
                // This covers a low surrogate on its own and a high surrogate with no low one
                // after it. Each still counts as one character.
                code = 0xFFFD;   // a lone surrogate
            }
        } else {
            if (at >= end)
                break;
            code = FromWindows1252(bytes.u8(at++));
        }
        if (code == 0)
            break;
        AppendUtf8(text, code);
        ++characters;
    }
    return text;
}

} // namespace

std::optional<VersionResource> ParseVersionBlock(std::vector<std::uint8_t> block, bool wide)
{
    const VersionResourceBytes bytes(block);
    const auto root = ParseNode(bytes, 0, bytes.size(), wide);
    if (!root)
        return std::nullopt;
    // This only shortens the block, because ParseNode keeps root->end within the block's size.
    block.resize(root->end);
    return VersionResource{std::move(block), wide};
}

std::optional<VersionResource> ReadVersionResource(const VersionResourceSource& source)
{
    const VersionResourceImage image(source);
    const auto span = image.find(kResourceVersion, kVersionInfoId);
    if (!span)
        return std::nullopt;
    // A root longer than 0xFFFF cannot be stated, so a larger span is read only up to that size. A
    // read that falls short fails.
    auto block = source.readBytes(span->offset, std::min<std::size_t>(span->size, kMaxBlock));
    if (!block)
        return std::nullopt;
    // find returns a span only for PE and NE files, so false here means NE and the 16-bit layout.
    return ParseVersionBlock(std::move(*block), image.format() == VersionResourceImage::Format::Pe);
}

std::optional<VersionResource> ReadVersionResource(const std::string& realPath)
{
    const auto file = FileResourceSource::Open(realPath);
    if (!file)
        return std::nullopt;
    return ReadVersionResource(*file);
}

std::optional<std::vector<std::uint8_t>> QueryVersionValue(const VersionResource& resource,
                                                           std::string_view path)
{
    const auto node = FindNode(resource, path);
    if (!node)
        return std::nullopt;
    // The result is a copy of the node's clamped value bytes. It is empty when the name is present
    // but its value is not.
    const auto first = resource.block.begin() + static_cast<std::ptrdiff_t>(node->valueStart);
    return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(node->valueBytes));
}

std::optional<std::string> QueryVersionText(const VersionResource& resource, std::string_view path)
{
    const auto node = FindNode(resource, path);
    if (!node)
        return std::nullopt;
    // The text runs to its NUL whatever the value length says: tools disagree on whether that
    // length counts characters or bytes.
    return DecodeText(VersionResourceBytes(resource.block), node->valueStart, node->end, resource.wide);
}

std::optional<std::uint32_t> FirstTranslation(const VersionResource& resource)
{
    // The value is a list of pairs of 16-bit words, language then code page, and only the first
    // pair is used.
    const auto value = QueryVersionValue(resource, "\\VarFileInfo\\Translation");
    if (!value || value->size() < 4)
        return std::nullopt;
    const VersionResourceBytes bytes(*value);
    // The bytes 09 04 E4 04 give language 0x0409 and code page 0x04E4, so the result is
    // 0x040904E4.
    return (std::uint32_t{bytes.le16(0)} << 16) | bytes.le16(2);
}

std::string TranslationKey(std::uint32_t translation)
{
    char key[9];
    // Eight digits plus the NUL fill the 9 bytes: 0x040904E4 becomes "040904E4".
    std::snprintf(key, sizeof key, "%08X", static_cast<unsigned>(translation));
    return key;
}

std::optional<FixedFileInfo> ReadFixedFileInfo(const VersionResource& resource)
{
    const auto value = QueryVersionValue(resource, "\\");
    if (!value || value->size() < kFixedInfoSize)
        return std::nullopt;
    const VersionResourceBytes bytes(*value);
    FixedFileInfo info;
    std::uint32_t* fields[] = {&info.signature, &info.structVersion, &info.fileVersionHigh,
                               &info.fileVersionLow, &info.productVersionHigh, &info.productVersionLow,
                               &info.flagsMask, &info.flags, &info.os, &info.type, &info.subtype,
                               &info.dateHigh, &info.dateLow};
    // The pointer array fixes the order of storage: field i is the 32-bit word at byte i * 4.
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = bytes.le32(i * 4);
    return info;
}

} // namespace quernal
