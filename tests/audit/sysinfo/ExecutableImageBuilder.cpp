/*
 * Builds the bytes of small executables for tests: a version-info block in the wide or narrow
 * layout, a PE32 or PE32+ image with one resource section, an NE image with a resource table, and
 * icon group and icon image data. Callers usually build a version block or icon bytes first and
 * pass them as ImageResource data to BuildExecutable, which hands them to BuildPe or BuildNe.
 * Every multi-byte field is little-endian. A field is either appended with Append16 or Append32,
 * or patched into a buffer that is already sized with PutLe16 or PutLe32. Resource-section offsets
 * are worked out in a first pass, so the second pass can write references to parts that come
 * later.
 */
#include "tests/audit/sysinfo/ExecutableImageBuilder.h"

#include <map>
#include <tuple>

namespace tqxtest {

namespace {

// Writes the low byte first, so 0x1234 appends 34 12.
void Append16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(Bytes& out, std::uint32_t value)
{
    Append16(out, static_cast<std::uint16_t>(value));
    Append16(out, static_cast<std::uint16_t>(value >> 16));
}

// Pads to a multiple of 4 of the whole buffer's size, so alignment is counted from the buffer
// start, which in Node is the node's own start.
void Pad4(Bytes& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

// Keys and texts of the fixtures are ASCII, so each character is one unit in either layout.
Bytes EncodeText(const std::string& text, bool wide)
{
    Bytes out;
    for (char c : text) {
        if (wide)
            Append16(out, static_cast<unsigned char>(c));
        else
            out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

// Builds one version-info node: a header (total length, value length and, only when wide, a
// text/binary word), the zero-terminated key, padding to 4, the value, and each child padded to 4.
// Example: the wide key "Translation" takes 6 + 22 + 2 = 30 bytes and is padded to 32 before its
// value.
Bytes Node(bool wide, const std::string& key, const Bytes& value, std::uint16_t valueLength, bool text,
           const std::vector<Bytes>& children)
{
    Bytes out(wide ? 6 : 4, 0);
    const Bytes encodedKey = EncodeText(key, wide);
    out.insert(out.end(), encodedKey.begin(), encodedKey.end());
    out.insert(out.end(), wide ? 2 : 1, 0);
    Pad4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        Pad4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    // The header was zero-filled first and is patched now that the size is known. The length ends
    // at the last child, with no trailing padding, and is stored in 16 bits, so a node must stay
    // under 65536 bytes.
    PutLe16(out, 0, static_cast<std::uint16_t>(out.size()));
    PutLe16(out, 2, valueLength);
    if (wide)
        PutLe16(out, 4, text ? 1 : 0);
    return out;
}

// An empty value is stored with no bytes and a length of 0. Otherwise the value gets a terminator,
// and the length counts characters including it: "1.0" gives 4 in either layout, which is 8 bytes
// when wide.
Bytes TextNode(bool wide, const std::string& name, const std::string& value)
{
    if (value.empty())
        return Node(wide, name, {}, 0, true, {});
    Bytes encoded = EncodeText(value, wide);
    encoded.insert(encoded.end(), wide ? 2 : 1, 0);
    return Node(wide, name, encoded, static_cast<std::uint16_t>(value.size() + 1), true, {});
}

} // namespace

// Overwrites bytes in place, so the buffer must already reach at + 1.
void PutLe16(Bytes& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(Bytes& out, std::size_t at, std::uint32_t value)
{
    PutLe16(out, at, static_cast<std::uint16_t>(value));
    PutLe16(out, at + 2, static_cast<std::uint16_t>(value >> 16));
}

Bytes BuildVersionBlock(const VersionInfoLayout& layout, bool wide)
{
    Bytes fixed;
    // The fixed record is 13 32-bit fields, 52 bytes. Without one, the root's value is empty and
    // its value length is 0.
    if (layout.fixed) {
        const quernal::FixedFileInfo& f = *layout.fixed;
        for (std::uint32_t field : {f.signature, f.structVersion, f.fileVersionHigh, f.fileVersionLow,
                                    f.productVersionHigh, f.productVersionLow, f.flagsMask, f.flags, f.os,
                                    f.type, f.subtype, f.dateHigh, f.dateLow})
            Append32(fixed, field);
    }
    std::vector<Bytes> children;
    // StringFileInfo is written only when there is at least one table. Each table holds one text
    // node per string, in the given order.
    if (!layout.tables.empty()) {
        std::vector<Bytes> tables;
        for (const auto& table : layout.tables) {
            std::vector<Bytes> strings;
            for (const auto& [name, value] : table.strings)
                strings.push_back(TextNode(wide, name, value));
            tables.push_back(Node(wide, table.key, {}, 0, true, strings));
        }
        children.push_back(Node(wide, "StringFileInfo", {}, 0, true, tables));
    }
    // VarFileInfo is written whenever translations is set, even to an empty list, which gives a
    // Translation node with no value.
    if (layout.translations) {
        Bytes value;
        for (std::uint32_t translation : *layout.translations) {
            // The high half goes first: 0x040904E4 appends 09 04, then E4 04.
            Append16(value, static_cast<std::uint16_t>(translation >> 16));
            Append16(value, static_cast<std::uint16_t>(translation));
        }
        const Bytes var = Node(wide, "Translation", value, static_cast<std::uint16_t>(value.size()), false, {});
        children.push_back(Node(wide, "VarFileInfo", {}, 0, true, {var}));
    }
    return Node(wide, "VS_VERSION_INFO", fixed, static_cast<std::uint16_t>(fixed.size()), false, children);
}

namespace {

// The .rsrc section: the three directory levels, the data entries, the names, then the data.
Bytes BuildResourceSection(const std::vector<ImageResource>& resources, std::uint32_t sectionRva)
{
    using NameKey = std::tuple<bool, std::string, std::uint16_t>;   // named ones sort first
    // Groups resources by type, then by name or id, and keeps the resources under each key in
    // input order as its language entries. The leading flag is false for named resources, so they
    // sort before numbered ones. Equal type, key and language still give two entries.
    std::map<std::uint16_t, std::map<NameKey, std::vector<const ImageResource*>>> tree;
    for (const ImageResource& r : resources)
        tree[r.type][{r.name.empty(), r.name, r.id}].push_back(&r);

    // First pass, sizes only. The root directory is 16 bytes plus 8 per type, each type directory
    // is 16 plus 8 per key, and a name costs 2 bytes for its length plus 2 per character.
    std::size_t size = 16 + 8 * tree.size();
    std::size_t nameDirs = 0, leaves = 0, nameChars = 0;
    for (const auto& [type, names] : tree) {
        size += 16 + 8 * names.size();
        for (const auto& [key, languages] : names) {
            ++nameDirs;
            leaves += languages.size();
            nameChars += std::get<1>(key).empty() ? 0 : 2 + 2 * std::get<1>(key).size();
        }
    }
    const std::size_t nameDirStart = size;
    std::size_t leafDirsSize = 0;
    for (const auto& [type, names] : tree)
        for (const auto& [key, languages] : names)
            leafDirsSize += 16 + 8 * languages.size();
    const std::size_t dataEntryStart = nameDirStart + leafDirsSize;
    const std::size_t stringStart = dataEntryStart + 16 * leaves;
    // Data starts on an 8-byte boundary after the names. Example: one numbered resource in one
    // language gives 48 bytes for the first two levels, 24 for its leaf (72) and 16 for its data
    // entry (88); with no names, data starts at 88.
    std::size_t dataStart = (stringStart + nameChars + 7) & ~std::size_t{7};
    (void)nameDirs;

    Bytes out;
    // A directory header is 12 zero bytes, then the named-entry count and the id-entry count as
    // 16-bit values.
    auto directory = [&](std::size_t named, std::size_t ids) {
        const Bytes header{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           static_cast<std::uint8_t>(named), static_cast<std::uint8_t>(named >> 8),
                           static_cast<std::uint8_t>(ids), static_cast<std::uint8_t>(ids >> 8)};
        out.insert(out.end(), header.begin(), header.end());
    };
    Bytes strings, data;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> dataEntries;   // offset in data, size
    std::vector<Bytes> leafDirs;
    // These running offsets assume the writing loop below walks the map in the same order, because
    // root entries point at directories that are written later.
    std::size_t typeDirOffset = 16 + 8 * tree.size();
    std::size_t leafDirOffset = nameDirStart;
    std::size_t leafIndex = 0;

    directory(0, tree.size());
    for (const auto& [type, names] : tree) {
        Append32(out, type);
        // The high bit marks the offset as a subdirectory rather than a data entry.
        Append32(out, 0x80000000u | static_cast<std::uint32_t>(typeDirOffset));
        typeDirOffset += 16 + 8 * names.size();
    }
    for (const auto& [type, names] : tree) {
        std::size_t named = 0;
        for (const auto& [key, languages] : names)
            named += std::get<1>(key).empty() ? 0 : 1;
        directory(named, names.size() - named);
        for (const auto& [key, languages] : names) {
            const std::string& name = std::get<1>(key);
            if (name.empty()) {
                Append32(out, std::get<2>(key));
            } else {
                // A named entry points, with the high bit set, into the string area, where the
                // name is stored as a 16-bit character count followed by UTF-16 characters with no
                // terminator.
                Append32(out, 0x80000000u | static_cast<std::uint32_t>(stringStart + strings.size()));
                Append16(strings, static_cast<std::uint16_t>(name.size()));
                const Bytes text = EncodeText(name, true);
                strings.insert(strings.end(), text.begin(), text.end());
            }
            // Each key gets its own language directory. These directories are collected in
            // leafDirs and appended only after all type directories, at the offsets counted from
            // nameDirStart.
            Append32(out, 0x80000000u | static_cast<std::uint32_t>(leafDirOffset));
            Bytes leaf(16, 0);
            PutLe16(leaf, 14, static_cast<std::uint16_t>(languages.size()));
            for (const ImageResource* r : languages) {
                Append32(leaf, r->language);
                // Leaf entries point to data entries without the high bit. leafIndex runs across
                // all resources in writing order, which is also the order of dataEntries.
                Append32(leaf, static_cast<std::uint32_t>(dataEntryStart + 16 * leafIndex++));
                // Each resource starts at a multiple of 8 in the data area. Because dataStart and
                // the section address are also multiples of 8, every resource address is aligned
                // as well.
                while (data.size() % 8)
                    data.push_back(0);
                dataEntries.emplace_back(static_cast<std::uint32_t>(data.size()),
                                         static_cast<std::uint32_t>(r->data.size()));
                data.insert(data.end(), r->data.begin(), r->data.end());
            }
            leafDirOffset += leaf.size();
            leafDirs.push_back(std::move(leaf));
        }
    }
    for (const Bytes& leaf : leafDirs)
        out.insert(out.end(), leaf.begin(), leaf.end());
    for (const auto& [offset, length] : dataEntries) {
        // An entry holds an address relative to the image (sectionRva plus the data's place in the
        // section), the exact unpadded size, then two zero fields.
        Append32(out, sectionRva + static_cast<std::uint32_t>(dataStart) + offset);
        Append32(out, length);
        Append32(out, 0);
        Append32(out, 0);
    }
    out.insert(out.end(), strings.begin(), strings.end());
    // Pads from the end of the names up to dataStart, as rounded in the first pass.
    out.resize(dataStart, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A 64-byte zeroed header with MZ and, at 0x3C, the new header's offset, so the PE or NE header
// follows directly at 0x40.
Bytes DosHeader()
{
    Bytes out(0x40, 0);
    out[0] = 'M';
    out[1] = 'Z';
    PutLe32(out, 0x3C, kPeHeaderOffset);
    return out;
}

// PE32+ differs in the machine word, the optional-header magic, an optional header of 240 bytes
// instead of 224, and data directories 16 bytes later.
Bytes BuildPe(const std::vector<ImageResource>& resources, bool plus)
{
    constexpr std::uint32_t kSectionRva = 0x1000;
    const std::size_t optionalSize = plus ? 240 : 224;
    Bytes out = DosHeader();
    // All headers must fit in the zeroed first 0x200 bytes. For PE32 the section header starts at
    // 0x40 + 24 + 224 = 0x120.
    out.resize(kPeResourceStart, 0);
    const std::size_t pe = kPeHeaderOffset;
    out[pe] = 'P';
    out[pe + 1] = 'E';
    PutLe16(out, pe + 4, plus ? 0x8664 : 0x014C);
    PutLe16(out, pe + 6, 1);
    PutLe16(out, pe + 20, static_cast<std::uint16_t>(optionalSize));
    PutLe16(out, pe + 22, 0x2102);
    const std::size_t opt = pe + 24;
    PutLe16(out, opt, plus ? 0x20B : 0x10B);
    const std::size_t directories = opt + (plus ? 112 : 96);
    // This field gives the number of directory entries; 16 are declared, but only the resource
    // entry is filled in.
    PutLe32(out, directories - 4, 16);

    const Bytes section = BuildResourceSection(resources, kSectionRva);
    // Rounds up to 512 bytes: an 88-byte section takes 0x200, which makes the file 0x400 bytes
    // long.
    const std::size_t rawSize = (section.size() + 0x1FF) & ~std::size_t{0x1FF};
    // Directory entry 2, at 8 bytes per entry, gets the resource section's address and its
    // unrounded size.
    PutLe32(out, directories + 2 * 8, kSectionRva);
    PutLe32(out, directories + 2 * 8 + 4, static_cast<std::uint32_t>(section.size()));
    const std::size_t header = opt + optionalSize;
    // Copied without a terminator; the remaining bytes of the 8-byte name field are already zero.
    const char name[] = ".rsrc";
    std::copy(name, name + 5, out.begin() + static_cast<std::ptrdiff_t>(header));
    PutLe32(out, header + 8, static_cast<std::uint32_t>(section.size()));
    PutLe32(out, header + 12, kSectionRva);
    PutLe32(out, header + 16, static_cast<std::uint32_t>(rawSize));
    PutLe32(out, header + 20, kPeResourceStart);
    out.insert(out.end(), section.begin(), section.end());
    out.resize(kPeResourceStart + rawSize, 0);
    return out;
}

// Resources are grouped by ascending type, keep their input order within a type, and are written
// by id only; names are ignored.
Bytes BuildNe(const std::vector<ImageResource>& resources)
{
    // The table stores offsets and lengths shifted right by 4 (in 16-byte units), which is why
    // every resource is padded to 16 bytes.
    constexpr unsigned kShift = 4;
    std::map<std::uint16_t, std::vector<const ImageResource*>> byType;
    for (const ImageResource& r : resources)
        byType[r.type].push_back(&r);
    std::size_t tableSize = 2 + 2;
    for (const auto& [type, list] : byType)
        tableSize += 8 + 12 * list.size();
    const std::size_t residentNames = kNeResourceTable + tableSize;
    // Adds the one-byte resident-name table and rounds up to 16. Example: one type with one
    // resource gives a table of 4 + 8 + 12 = 24 bytes, names at 152, and data at 160.
    std::size_t dataAt = (residentNames + 1 + 15) & ~std::size_t{15};

    Bytes out = DosHeader();
    out.resize(kNeResourceTable, 0);
    out[kPeHeaderOffset] = 'N';
    out[kPeHeaderOffset + 1] = 'E';
    // Both offsets are stored relative to the NE header, not to the start of the file.
    PutLe16(out, kPeHeaderOffset + 0x24, static_cast<std::uint16_t>(kNeResourceTable - kPeHeaderOffset));
    PutLe16(out, kPeHeaderOffset + 0x26, static_cast<std::uint16_t>(residentNames - kPeHeaderOffset));
    Append16(out, kShift);
    Bytes data;
    for (const auto& [type, list] : byType) {
        Append16(out, 0x8000 | type);
        Append16(out, static_cast<std::uint16_t>(list.size()));
        Append32(out, 0);
        for (const ImageResource* r : list) {
            const std::size_t at = dataAt + data.size();
            // A 100-byte resource takes 112 bytes and is stored as 7. Both values must fit in 16
            // bits after the shift.
            const std::size_t length = (r->data.size() + 15) & ~std::size_t{15};
            Append16(out, static_cast<std::uint16_t>(at >> kShift));
            Append16(out, static_cast<std::uint16_t>(length >> kShift));
            Append16(out, 0x0030);
            Append16(out, 0x8000 | r->id);
            Append32(out, 0);
            data.insert(data.end(), r->data.begin(), r->data.end());
            data.resize(data.size() + (length - r->data.size()), 0);
        }
    }
    // A zero type word ends the type list.
    Append16(out, 0);
    out.push_back(0);   // an empty resident-name table
    out.resize(dataAt, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace

Bytes BuildExecutable(ImageKind kind, const std::vector<ImageResource>& resources)
{
    switch (kind) {
    case ImageKind::Pe32: return BuildPe(resources, false);
    case ImageKind::Pe32Plus: return BuildPe(resources, true);
    case ImageKind::Ne: return BuildNe(resources);
    }
    return {};
}

// Each 14-byte entry records the byte size of the image BuildIconImage builds for the same width
// and bit count. The ids must match the icon resources that are added separately.
Bytes BuildIconGroup(const std::vector<std::tuple<std::uint8_t, std::uint16_t, std::uint16_t>>& images)
{
    Bytes out;
    Append16(out, 0);
    Append16(out, 1);
    Append16(out, static_cast<std::uint16_t>(images.size()));
    for (const auto& [width, bits, id] : images) {
        // Width and height share one byte; 0 passes through unchanged, and BuildIconImage reads it
        // as 256.
        out.insert(out.end(), {width, width, 0, 0});
        Append16(out, 1);
        Append16(out, bits);
        Append32(out, static_cast<std::uint32_t>(BuildIconImage(width, bits).size()));
        Append16(out, id);
    }
    return out;
}

Bytes BuildIconImage(std::uint8_t width, std::uint16_t bitCount)
{
    const std::uint32_t side = width ? width : 256;
    Bytes out;
    Append32(out, 40);
    Append32(out, side);
    // The height counts both the colour half and the mask half.
    Append32(out, side * 2);   // colour rows and mask rows
    Append16(out, 1);
    Append16(out, bitCount);
    out.resize(40, 0);
    // Rows are padded to 4 bytes. A 32-pixel side at 32 bits gives 128-byte colour rows and 4-byte
    // mask rows, for 40 + 4096 + 128 = 4264 bytes.
    const std::size_t colourRow = ((side * bitCount + 31) / 32) * 4;
    const std::size_t maskRow = ((side + 31) / 32) * 4;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::size_t x = 0; x < colourRow; ++x)
            out.push_back(static_cast<std::uint8_t>(x % 4 == 3 ? 0xFF : (x * 7 + y) & 0xFF));
    out.resize(out.size() + maskRow * side, 0);
    return out;
}

} // namespace tqxtest
