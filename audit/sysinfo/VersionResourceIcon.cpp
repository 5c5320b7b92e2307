/*
 * Takes one icon image out of an executable and wraps it as a standalone .ico file. ReadFirstIcon
 * takes the first group-icon resource that VersionResourceImage finds and reads its header and its
 * entries. It lets BestEntry pick the entry nearest to 32 pixels, then finds the icon resource
 * with that entry's id and reads its bytes. The image is kept only when it begins with the PNG
 * signature or a 40-byte bitmap header. Its bytes are then put behind a 6-byte header and a single
 * 16-byte entry built from the chosen group entry.
 */
#include "audit/sysinfo/VersionResourceIcon.h"

#include "audit/sysinfo/VersionResourceBytes.h"
#include "audit/sysinfo/VersionResourceImage.h"

#include <algorithm>
#include <cstdlib>

namespace quernal {

namespace {

// The group header's image count is the 16-bit word at offset 4.
constexpr std::size_t kGroupHeaderSize = 6;
// A group entry ends with a 16-bit resource id. The .ico entry, 2 bytes longer, ends with a 32-bit
// file offset instead.
constexpr std::size_t kGroupEntrySize = 14;
constexpr std::size_t kFileEntrySize = 16;
constexpr int kWantedSize = 32;
// The largest icon image (256 x 256, 32 bits, with its mask) is well below this.
constexpr std::uint32_t kMaxImage = 1u << 20;
// A bitmap header begins with its own size, and only this size is accepted.
constexpr std::uint32_t kBitmapHeaderSize = 40;
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Fields in the order of the stored 14-byte group entry.
struct GroupEntry {
    std::uint8_t width, height, colours, reserved;
    std::uint16_t planes, bitCount;
    std::uint32_t bytesInResource;
    std::uint16_t id;
};

void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    PutLe16(out, static_cast<std::uint16_t>(value));
    PutLe16(out, static_cast<std::uint16_t>(value >> 16));
}

bool LooksLikeIconImage(const std::vector<std::uint8_t>& image)
{
    if (image.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.begin()))
        return true;
    const VersionResourceBytes bytes(image);
    // Other header sizes are refused, and so is an image shorter than the header.
    return bytes.has(0, kBitmapHeaderSize) && bytes.le32(0) == kBitmapHeaderSize;
}

// Closest to 32 pixels first, then the most colours; a width byte of 0 means 256.
const GroupEntry& BestEntry(const std::vector<GroupEntry>& entries)
{
    // Widths 16, 48 and 0 give distances 16, 16 and 224. The first two tie, so the higher bitCount
    // wins, and on a full tie min_element keeps the earlier entry.
    const auto distance = [](const GroupEntry& e) { return std::abs((e.width ? e.width : 256) - kWantedSize); };
    // entries must not be empty; ReadFirstIcon refuses a count of 0 before calling this.
    return *std::min_element(entries.begin(), entries.end(), [&](const GroupEntry& a, const GroupEntry& b) {
        if (distance(a) != distance(b))
            return distance(a) < distance(b);
        return a.bitCount > b.bitCount;
    });
}

} // namespace

std::optional<std::vector<std::uint8_t>> ReadFirstIcon(const VersionResourceSource& source)
{
    const VersionResourceImage image(source);
    const auto groupSpan = image.first(kResourceGroupIcon);
    if (!groupSpan || groupSpan->size < kGroupHeaderSize)
        return std::nullopt;
    const auto header = source.readBytes(groupSpan->offset, kGroupHeaderSize);
    if (!header)
        return std::nullopt;
    const std::size_t count = VersionResourceBytes(*header).le16(4);
    // Every entry must lie inside the group: a 34-byte group holds 2 entries (6 + 28) but not 3.
    if (count == 0 || kGroupHeaderSize + count * kGroupEntrySize > groupSpan->size)
        return std::nullopt;
    const auto raw = source.readBytes(groupSpan->offset + kGroupHeaderSize, count * kGroupEntrySize);
    if (!raw)
        return std::nullopt;
    const VersionResourceBytes bytes(*raw);
    std::vector<GroupEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i * kGroupEntrySize;
        entries.push_back({bytes.u8(at), bytes.u8(at + 1), bytes.u8(at + 2), bytes.u8(at + 3),
                           bytes.le16(at + 4), bytes.le16(at + 6), bytes.le32(at + 8), bytes.le16(at + 12)});
    }
    const GroupEntry& best = BestEntry(entries);
    const auto imageSpan = image.find(kResourceIcon, best.id);
    // The 1 MiB cap is checked before anything is read.
    if (!imageSpan || imageSpan->size > kMaxImage)
        return std::nullopt;
    // A 16-bit file rounds every resource up to its alignment; the group knows the real size.
    const std::uint32_t size = best.bytesInResource != 0 ? std::min(best.bytesInResource, imageSpan->size)
                                                         : imageSpan->size;
    const auto data = source.readBytes(imageSpan->offset, size);
    if (!data || !LooksLikeIconImage(*data))
        return std::nullopt;

    std::vector<std::uint8_t> ico;
    ico.reserve(kGroupHeaderSize + kFileEntrySize + data->size());
    PutLe16(ico, 0);
    PutLe16(ico, 1);   // an icon file
    PutLe16(ico, 1);   // with one image
    // Width, height, colour count and reserved byte are copied as they stand, so a width of 0
    // still means 256.
    ico.insert(ico.end(), {best.width, best.height, best.colours, best.reserved});
    PutLe16(ico, best.planes);
    PutLe16(ico, best.bitCount);
    PutLe32(ico, static_cast<std::uint32_t>(data->size()));
    // The image starts right after the one entry, at 6 + 16 = 22.
    PutLe32(ico, kGroupHeaderSize + kFileEntrySize);
    ico.insert(ico.end(), data->begin(), data->end());
    return ico;
}

std::optional<std::vector<std::uint8_t>> ReadFirstIcon(const std::string& realPath)
{
    const auto file = FileResourceSource::Open(realPath);
    if (!file)
        return std::nullopt;
    return ReadFirstIcon(*file);
}

} // namespace quernal
