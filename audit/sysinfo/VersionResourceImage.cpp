/*
 * Finds resources inside MZ executables in the PE and NE formats. The constructor reads the
 * 64-byte MZ header, follows the 32-bit value at 0x3C to the newer header, and passes on to openPe
 * or openNe by its signature. find and first return nothing unless one of them set the format. For
 * PE, openPe keeps the resource table's RVA and the section table. Each lookup then walks the
 * directory tree of type, name and language on demand, turning RVAs into file offsets through the
 * sections. For NE, openNe reads the whole resource table once into m_neResources, with offsets
 * and lengths already scaled by the alignment shift.
 */
#include "audit/sysinfo/VersionResourceImage.h"

#include "audit/sysinfo/VersionResourceBytes.h"

#include <algorithm>

namespace quernal {

namespace {

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
// The counts of named and numbered entries are the 16-bit words at offsets 12 and 14.
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
// Only the first two words are read: the data's RVA and its size.
constexpr std::size_t kDataEntrySize = 16;
// In a name the high bit marks a named entry. In a target it marks a subdirectory. Masking it off
// leaves the id or the offset.
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
// Each data-directory entry is 8 bytes, an RVA and then a size, and the resource table is entry 2.
constexpr std::uint32_t kResourceDirectoryIndex = 2;
// NE tables are addressed by 16-bit offsets from the NE header, so they all lie in its first 64 KiB.
constexpr std::size_t kNeTableSpan = 0x10000;
constexpr std::size_t kNeHeaderSize = 64;
constexpr std::size_t kNeNameInfoSize = 12;
// In NE tables this bit set marks a numeric id or type; clear, the word is the offset of a name.
constexpr std::uint16_t kNeIntegerId = 0x8000;
// Larger shifts would put every resource far beyond any real file.
constexpr unsigned kNeMaxAlignShift = 24;

// peData prefers neutral, then US English, and otherwise takes the first language.
constexpr std::uint16_t kLanguageNeutral = 0x0000;
constexpr std::uint16_t kLanguageUsEnglish = 0x0409;

} // namespace

VersionResourceImage::VersionResourceImage(const VersionResourceSource& source) : m_source(source)
{
    std::uint8_t dos[kDosHeaderSize];
    // A file shorter than 64 bytes, or one without "MZ", has no format.
    if (!source.read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return;
    const std::uint64_t header = VersionResourceBytes(dos, sizeof dos).le32(0x3C);
    std::uint8_t signature[4];
    if (!source.read(header, signature, sizeof signature))
        return;
    // PE needs all four signature bytes, including the two zeros, but NE checks only two.
    if (signature[0] == 'P' && signature[1] == 'E' && signature[2] == 0 && signature[3] == 0)
        openPe(header);
    else if (signature[0] == 'N' && signature[1] == 'E')
        openNe(header);
}

void VersionResourceImage::openPe(std::uint64_t peHeader)
{
    // The COFF header follows the 4-byte signature. The section count sits at offset 2 and the
    // optional header's size at 16.
    const auto coff = m_source.readBytes(peHeader + 4, kCoffHeaderSize);
    if (!coff)
        return;
    const VersionResourceBytes coffBytes(*coff);
    const std::uint16_t sectionCount = coffBytes.le16(2);
    const std::uint16_t optionalSize = coffBytes.le16(16);
    const std::uint64_t optionalStart = peHeader + 4 + kCoffHeaderSize;

    const auto optional = m_source.readBytes(optionalStart, optionalSize);
    // At least 2 bytes are needed to read the magic word that tells PE32 from PE32+.
    if (!optional || optionalSize < 2)
        return;
    const VersionResourceBytes opt(*optional);
    std::size_t countOffset = 0;
    // countOffset is where each layout keeps its count of data-directory entries, and the entries
    // follow right after it.
    switch (opt.le16(0)) {
    case kPe32Magic: countOffset = 92; break;
    case kPe32PlusMagic: countOffset = 108; break;
    default: return;
    }
    const auto sections = m_source.readBytes(optionalStart + optionalSize,
                                             std::size_t{sectionCount} * kSectionHeaderSize);
    if (!sections)
        return;
    // Set once the headers and the section table have been read, so the file counts as PE even
    // when one of the returns below leaves it without a resource table.
    m_format = Format::Pe;

    // PE32 gives 92 + 4 + 2 * 8 = 112, and PE32+ gives 108 + 4 + 16 = 128.
    const std::size_t resourceEntry = countOffset + 4 + kResourceDirectoryIndex * 8;
    // A count of 2 or less means the resource entry is not in the table.
    if (!opt.has(countOffset, 4) || opt.le32(countOffset) <= kResourceDirectoryIndex ||
        !opt.has(resourceEntry, 8))
        return;   // a valid image without a resource table
    m_resourceRva = opt.le32(resourceEntry);
    if (m_resourceRva == 0)
        return;
    const VersionResourceBytes table(*sections);
    // Sections are kept only when there is a resource RVA, which is the only case in which
    // fileOffsetOfRva is used.
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = i * kSectionHeaderSize;
        // The section header's virtual address, raw data size and raw data pointer, at offsets 12,
        // 16 and 20.
        m_sections.push_back({table.le32(at + 12), table.le32(at + 16), table.le32(at + 20)});
    }
}

std::optional<std::uint64_t> VersionResourceImage::fileOffsetOfRva(std::uint32_t rva) const
{
    // Only bytes that the file itself holds count: an address in a section's zero-filled tail
    // has no file offset.
    for (const Section& section : m_sections) {
        // Subtracting avoids adding virtualAddress to rawSize, which could overflow. For a section
        // at 0x3000 with 0x200 raw bytes at file offset 0x1400, RVA 0x3010 maps to 0x1410, while
        // 0x3200 is outside it. The first section that fits wins.
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize)
            return std::uint64_t{section.rawPointer} + (rva - section.virtualAddress);
    }
    return std::nullopt;
}

std::optional<std::vector<VersionResourceImage::DirectoryEntry>>
VersionResourceImage::peDirectory(std::uint32_t offsetInTree) const
{
    // Offsets in the tree are relative to the resource RVA. Adding them in 64 bits lets a sum past
    // 32 bits be refused rather than wrapped.
    const std::uint64_t rva = std::uint64_t{m_resourceRva} + offsetInTree;
    if (rva > 0xFFFFFFFFu)
        return std::nullopt;
    const auto start = fileOffsetOfRva(static_cast<std::uint32_t>(rva));
    if (!start)
        return std::nullopt;
    const auto header = m_source.readBytes(*start, kDirectoryHeaderSize);
    if (!header)
        return std::nullopt;
    const VersionResourceBytes headerBytes(*header);
    // Named and numbered entries are read together as one list of up to 131070 entries.
    const std::size_t count = std::size_t{headerBytes.le16(12)} + headerBytes.le16(14);
    const auto raw = m_source.readBytes(*start + kDirectoryHeaderSize, count * kDirectoryEntrySize);
    if (!raw)
        return std::nullopt;
    const VersionResourceBytes bytes(*raw);
    std::vector<DirectoryEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t name = bytes.le32(i * kDirectoryEntrySize);
        const std::uint32_t target = bytes.le32(i * kDirectoryEntrySize + 4);
        entries.push_back({(name & kHighBit) != 0, name & ~kHighBit, (target & kHighBit) != 0,
                           target & ~kHighBit});
    }
    return entries;
}

std::optional<std::vector<VersionResourceImage::DirectoryEntry>>
VersionResourceImage::peNamesOfType(std::uint16_t type) const
{
    // The root directory, at offset 0, lists the types.
    const auto types = peDirectory(0);
    if (!types)
        return std::nullopt;
    const auto typeEntry = std::find_if(types->begin(), types->end(), [&](const DirectoryEntry& e) {
        return !e.named && e.id == type;
    });
    // The tree has only three levels; a type that points back at the root or at data is broken.
    if (typeEntry == types->end() || !typeEntry->isDirectory || typeEntry->target == 0)
        return std::nullopt;
    return peDirectory(typeEntry->target);
}

// The third level lists languages; its chosen leaf points at a data entry.
std::optional<ResourceSpan> VersionResourceImage::peData(const DirectoryEntry& nameEntry) const
{
    if (!nameEntry.isDirectory || nameEntry.target == 0)
        return std::nullopt;
    const auto languages = peDirectory(nameEntry.target);
    if (!languages || languages->empty())
        return std::nullopt;
    auto chosen = languages->begin();
    // A later match overwrites an earlier one, so neutral beats US English. Languages 0x0407,
    // 0x0409 and 0x0000 give 0x0000; 0x0407 and 0x0409 give 0x0409; 0x0407 alone gives 0x0407.
    for (std::uint16_t preferred : {kLanguageUsEnglish, kLanguageNeutral}) {
        const auto match = std::find_if(languages->begin(), languages->end(), [&](const DirectoryEntry& e) {
            return !e.named && e.id == preferred;
        });
        if (match != languages->end())
            chosen = match;
    }
    // A language that points at another directory instead of data is refused.
    if (chosen->isDirectory)
        return std::nullopt;
    const std::uint64_t entryRva = std::uint64_t{m_resourceRva} + chosen->target;
    if (entryRva > 0xFFFFFFFFu)
        return std::nullopt;
    const auto entryOffset = fileOffsetOfRva(static_cast<std::uint32_t>(entryRva));
    if (!entryOffset)
        return std::nullopt;
    const auto entry = m_source.readBytes(*entryOffset, kDataEntrySize);
    if (!entry)
        return std::nullopt;
    const VersionResourceBytes bytes(*entry);
    // The data RVA is used as it stands, not added to the resource RVA as directory targets are.
    const auto dataOffset = fileOffsetOfRva(bytes.le32(0));
    const std::uint32_t size = bytes.le32(4);
    // The data must be non-empty and must end within the file.
    if (!dataOffset || size == 0 || *dataOffset > m_source.size() || size > m_source.size() - *dataOffset)
        return std::nullopt;
    return ResourceSpan{*dataOffset, size};
}

void VersionResourceImage::openNe(std::uint64_t neHeader)
{
    const auto header = m_source.readBytes(neHeader, kNeHeaderSize);
    if (!header)
        return;
    m_format = Format::Ne;
    const VersionResourceBytes headerBytes(*header);
    // Both offsets count from the NE header, and equal offsets mean the resource table is empty.
    const std::uint16_t tableOffset = headerBytes.le16(0x24);
    const std::uint16_t residentNamesOffset = headerBytes.le16(0x26);
    if (tableOffset == residentNamesOffset)
        return;   // no resource table

    const std::uint64_t tableStart = neHeader + tableOffset;
    if (tableStart >= m_source.size())
        return;
    // Reads up to 64 KiB, or up to the end of the file if that comes sooner.
    const std::size_t span = static_cast<std::size_t>(
        std::min<std::uint64_t>(kNeTableSpan, m_source.size() - tableStart));
    const auto table = m_source.readBytes(tableStart, span);
    if (!table)
        return;
    const VersionResourceBytes bytes(*table);
    // The table's first word is the alignment shift; above 24 the table is refused.
    if (!bytes.has(0, 2) || bytes.le16(0) > kNeMaxAlignShift)
        return;
    const unsigned shift = bytes.le16(0);

    std::vector<NeResource> resources;
    std::size_t at = 2;
    // The table holds type records: a type word, a count and four bytes that go unread, then count
    // name records of 12 bytes each. A type of 0 ends the table.
    for (;;) {
        if (!bytes.has(at, 2))
            return;   // the table runs off its end: treat the file as having no resources
        const std::uint16_t type = bytes.le16(at);
        if (type == 0)
            break;
        if (!bytes.has(at, 8))
            return;
        const std::uint16_t count = bytes.le16(at + 2);
        at += 8;
        if (!bytes.has(at, std::size_t{count} * kNeNameInfoSize))
            return;
        for (std::size_t i = 0; i < count; ++i, at += kNeNameInfoSize) {
            // Offset and length count units of 1 << shift: with a shift of 4, offset 0x0120 means
            // byte 0x1200.
            const std::uint64_t offset = std::uint64_t{bytes.le16(at)} << shift;
            const std::uint64_t length = std::uint64_t{bytes.le16(at + 2)} << shift;
            const std::uint16_t id = bytes.le16(at + 6);
            // Named types are never asked for; named resources stay, with id 0, for first().
            if ((type & kNeIntegerId) == 0 || length == 0 || offset >= m_source.size())
                continue;
            // A length that runs past the end of the file is cut to the bytes that remain.
            const std::uint64_t size = std::min<std::uint64_t>(length, m_source.size() - offset);
            // The type is stored without its high bit. Named resources get id 0, which find never
            // matches.
            resources.push_back({static_cast<std::uint16_t>(type & ~kNeIntegerId),
                                 static_cast<std::uint16_t>((id & kNeIntegerId) ? id & ~kNeIntegerId : 0),
                                 ResourceSpan{offset, static_cast<std::uint32_t>(size)}});
        }
    }
    m_neResources = std::move(resources);
}

std::optional<ResourceSpan> VersionResourceImage::find(std::uint16_t type, std::uint16_t id) const
{
    if (m_format == Format::Ne) {
        for (const NeResource& resource : m_neResources) {
            // id != 0 also keeps a request for id 0 from matching named resources.
            if (resource.type == type && resource.id == id && id != 0)
                return resource.span;
        }
        return std::nullopt;
    }
    if (m_format != Format::Pe || m_resourceRva == 0)
        return std::nullopt;
    const auto names = peNamesOfType(type);
    if (!names)
        return std::nullopt;
    // Named entries are passed over; only a numeric id can match.
    for (const DirectoryEntry& entry : *names) {
        if (!entry.named && entry.id == id)
            return peData(entry);
    }
    return std::nullopt;
}

std::optional<ResourceSpan> VersionResourceImage::first(std::uint16_t type) const
{
    if (m_format == Format::Ne) {
        // Returns the first resource of the type in table order, a named one included.
        for (const NeResource& resource : m_neResources) {
            if (resource.type == type)
                return resource.span;
        }
        return std::nullopt;
    }
    if (m_format != Format::Pe || m_resourceRva == 0)
        return std::nullopt;
    const auto names = peNamesOfType(type);
    if (!names || names->empty())
        return std::nullopt;
    // Takes the type's first name entry in directory order, whether named or numbered.
    return peData(names->front());
}

} // namespace quernal
