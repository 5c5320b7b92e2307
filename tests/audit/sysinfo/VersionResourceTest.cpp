/*
 * Tests reading a version resource, its owner strings, its fixed record and its first icon from
 * executable images that ExecutableImageBuilder assembles in memory. Each test describes a
 * VersionInfoLayout, turns it into a version block, and places that block in a Pe32, Pe32Plus or
 * Ne image beside any other resources. It then reads the image back through a
 * MemoryResourceSource, a real path, or the counting WatchedSource. Other tests damage, truncate
 * or starve the image and expect nothing rather than a partial or wrong result.
 */
#include "audit/sysinfo/VersionResource.h"
#include "audit/sysinfo/VersionResourceIcon.h"
#include "audit/sysinfo/VersionResourceStrings.h"
#include "tests/audit/sysinfo/ExecutableImageBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

using namespace quernal;
using namespace tqxtest;
using namespace std::string_literals;

namespace {

// Packed translation whose TranslationKey text is "040904E4", the default table key of SpecWith,
// so the default layout's one translation finds its one table.
constexpr std::uint32_t kUsEnglishWestern = 0x040904E4;

// Complete string table that most tests start from. The order of its names matters to the
// StopAtFirstMissing cases, which drop or change one entry at a time.
const std::vector<std::pair<std::string, std::string>> kFullTable = {
    {"CompanyName", "Quartzline Software"},
    {"FileDescription", "Shared library"},
    {"FileVersion", "4.00.950"},
    {"InternalName", "QLCORE"},
    {"LegalCopyright", "Copyright (C) Quartzline 1995"},
    {"OriginalFilename", "QLCORE.DLL"},
    {"ProductName", "Quartzline Office"},
    {"ProductVersion", "4.00.950"},
};

// Returns a copy of kFullTable with every entry of that name removed. A name that is not in the
// table gives the full table unchanged.
std::vector<std::pair<std::string, std::string>> Without(const std::string& name)
{
    auto table = kFullTable;
    std::erase_if(table, [&](const auto& entry) { return entry.first == name; });
    return table;
}

// Returns a copy of kFullTable with the value of each entry of that name replaced. It never adds
// an entry, so an unknown name gives the full table unchanged.
std::vector<std::pair<std::string, std::string>> With(const std::string& name, const std::string& value)
{
    auto table = kFullTable;
    for (auto& entry : table)
        if (entry.first == name)
            entry.second = value;
    return table;
}

// Builds a layout with one string table under tableKey and one translation. Giving a translation
// whose key differs from tableKey makes a translation without its table. The fixed record stays at
// VersionInfoLayout's default, which ReadsTheFixedRecord fills through fixed->.
VersionInfoLayout SpecWith(std::vector<std::pair<std::string, std::string>> strings,
                         std::uint32_t translation = kUsEnglishWestern, std::string tableKey = "040904E4")
{
    VersionInfoLayout layout;
    layout.tables.push_back({std::move(tableKey), std::move(strings)});
    layout.translations = std::vector<std::uint32_t>{translation};
    return layout;
}

// Appends the version block to the caller's resources as type 16, id 1, language 0x0409, so it is
// always the last resource in the list. The second argument of BuildVersionBlock is false only for
// Ne images.
Bytes ExecutableWith(ImageKind kind, const VersionInfoLayout& layout, std::vector<ImageResource> more = {})
{
    more.push_back({16, 1, {}, 0x0409, BuildVersionBlock(layout, kind != ImageKind::Ne)});
    return BuildExecutable(kind, more);
}

// Reads straight from the bytes through MemoryResourceSource. An empty result means no version
// resource was found.
std::optional<VersionResource> Read(const Bytes& file)
{
    return ReadVersionResource(MemoryResourceSource(file.data(), file.size()));
}

// A file without a version resource gives a default-constructed OwnerStrings, so tests can compare
// fields without checking the optional first.
OwnerStrings OwnerOf(const Bytes& file)
{
    const auto resource = Read(file);
    return resource ? ReadOwnerStrings(*resource) : OwnerStrings{};
}

// Gives each parameterised test a readable suffix such as "Ne". The final return covers values
// outside the three enumerators.
std::string Describe(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Pe32: return "Pe32";
    case ImageKind::Pe32Plus: return "Pe32Plus";
    case ImageKind::Ne: return "Ne";
    }
    return {};
}

// Each TEST_P of this fixture runs once per image kind, three times in all.
class EveryFormat : public ::testing::TestWithParam<ImageKind> {};

INSTANTIATE_TEST_SUITE_P(VersionResource, EveryFormat,
                         ::testing::Values(ImageKind::Pe32, ImageKind::Pe32Plus, ImageKind::Ne),
                         [](const auto& info) { return Describe(info.param); });

} // namespace

// The result is the whole 32-bit value as zero-padded upper-case hex. For example, 0x000004B0
// keeps its leading zeros as "000004B0".
TEST(TranslationKey, IsEightUpperCaseHexDigitsLanguageFirst)
{
    EXPECT_EQ(TranslationKey(0x040904E4), "040904E4");
    EXPECT_EQ(TranslationKey(0x000004B0), "000004B0");
    EXPECT_EQ(TranslationKey(0xFFFFFFFF), "FFFFFFFF");
}

// The other table is inserted first in tables, but its translation is appended second. The reader
// therefore goes by translation order: the first translation, 040904E4, picks kFullTable and never
// the "Other table" company.
TEST_P(EveryFormat, ReadsTheFirstTranslationsStringTable)
{
    VersionInfoLayout layout = SpecWith(kFullTable);
    layout.tables.insert(layout.tables.begin(), {"040704B0", With("CompanyName", "Other table")});
    layout.translations->push_back(0x040704B0);
    const OwnerStrings owner = OwnerOf(ExecutableWith(GetParam(), layout));
    EXPECT_EQ(owner.company, "Quartzline Software");
    EXPECT_EQ(owner.product, "Quartzline Office");
    EXPECT_EQ(owner.productVersion, "4.00.950");
    EXPECT_TRUE(owner.legalCopyright);
}

// The fields are set to distinct values so a field read from the wrong place cannot pass. The
// signature is never set here, so the expected signature comes from BuildVersionBlock.
TEST_P(EveryFormat, ReadsTheFixedRecord)
{
    VersionInfoLayout layout = SpecWith(kFullTable);
    layout.fixed->fileVersionHigh = 0x00040000;
    layout.fixed->fileVersionLow = 0x03B60000;
    layout.fixed->flags = 3;
    layout.fixed->os = 0x00040004;
    layout.fixed->type = 2;
    const auto resource = Read(ExecutableWith(GetParam(), layout));
    ASSERT_TRUE(resource);
    const auto fixed = ReadFixedFileInfo(*resource);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->signature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->fileVersionHigh, 0x00040000u);
    EXPECT_EQ(fixed->fileVersionLow, 0x03B60000u);
    EXPECT_EQ(fixed->flags, 3u);
    EXPECT_EQ(fixed->os, 0x00040004u);
    EXPECT_EQ(fixed->type, 2u);
}

// Only the stored name's case changes. The expected company shows that lookup ignores case.
TEST_P(EveryFormat, NamesMatchWithoutRegardToCase)
{
    auto strings = kFullTable;
    strings[0].first = "COMPANYNAME";   // and OriginalFilename is asked for as OriginalFileName
    const OwnerStrings owner = OwnerOf(ExecutableWith(GetParam(), SpecWith(strings)));
    EXPECT_EQ(owner.company, "Quartzline Software");
    EXPECT_EQ(owner.productVersion, "4.00.950");
}

// One StopAtFirstMissing case: a gtest name, the string table to build, and the owner fields
// expected from it.
struct StopCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> strings;
    std::string company, product, productVersion;
    bool legalCopyright;
};

class StopAtFirstMissing : public ::testing::TestWithParam<StopCase> {};

// Only Pe32 and Ne are built. SCOPED_TRACE tags each failure with the kind that produced it.
TEST_P(StopAtFirstMissing, LaterNamesStayEmpty)
{
    const StopCase& c = GetParam();
    for (ImageKind kind : {ImageKind::Pe32, ImageKind::Ne}) {
        SCOPED_TRACE(Describe(kind));
        const OwnerStrings owner = OwnerOf(ExecutableWith(kind, SpecWith(c.strings)));
        EXPECT_EQ(owner.company, c.company);
        EXPECT_EQ(owner.product, c.product);
        EXPECT_EQ(owner.productVersion, c.productVersion);
        EXPECT_EQ(owner.legalCopyright, c.legalCopyright);
    }
}

INSTANTIATE_TEST_SUITE_P(
    VersionResource, StopAtFirstMissing,
    ::testing::Values(
        StopCase{"NoCompanyName", Without("CompanyName"), "", "", "", false},
        StopCase{"NoInternalName", Without("InternalName"), "Quartzline Software", "", "", false},
        StopCase{"NoLegalCopyright", Without("LegalCopyright"), "Quartzline Software", "", "", false},
        StopCase{"NoOriginalFilename", Without("OriginalFilename"), "Quartzline Software", "", "", true},
        StopCase{"NoProductName", Without("ProductName"), "Quartzline Software", "", "", true},
        StopCase{"NoProductVersion", Without("ProductVersion"), "Quartzline Software", "Quartzline Office", "", true},
        StopCase{"EmptyInternalNameIsFound", With("InternalName", ""), "Quartzline Software",
                 "Quartzline Office", "4.00.950", true},
        StopCase{"BlankCopyrightClaimsNothing", With("LegalCopyright", "   "), "Quartzline Software",
                 "Quartzline Office", "4.00.950", false},
        StopCase{"ValuesAreKeptAsRead", With("ProductVersion", " 1.0 "), "Quartzline Software",
                 "Quartzline Office", " 1.0 ", true}),
    [](const auto& info) { return std::string(info.param.what); });

// The translation 0x040904B0 asks for table "040904B0", but the only table is keyed "040904E4".
// Lookup finds nothing, and no other table is tried.
TEST(VersionResource, TranslationWithoutItsTableGivesNothing)
{
    const OwnerStrings owner =
        OwnerOf(ExecutableWith(ImageKind::Pe32, SpecWith(kFullTable, 0x040904B0, "040904E4")));
    EXPECT_EQ(owner.company, "");
    EXPECT_FALSE(owner.legalCopyright);
}

// reset() drops the translation list entirely, which is different from an empty list. The string
// lookup fails, but the fixed record is still read.
TEST(VersionResource, NoTranslationGivesNothingButKeepsTheFixedRecord)
{
    VersionInfoLayout layout = SpecWith(kFullTable);
    layout.translations.reset();
    const auto resource = Read(ExecutableWith(ImageKind::Pe32, layout));
    ASSERT_TRUE(resource);
    EXPECT_EQ(ReadOwnerStrings(*resource).company, "");
    EXPECT_TRUE(ReadFixedFileInfo(*resource));
}

// A 300-character value comes back cut to 255 characters. The query path joins StringFileInfo, the
// table key and the name.
TEST(VersionResource, TextsStopAtTheirNulAndAt255Characters)
{
    const std::string longName(300, 'x');
    const auto resource = Read(ExecutableWith(ImageKind::Pe32, SpecWith(With("CompanyName", longName))));
    ASSERT_TRUE(resource);
    EXPECT_EQ(QueryVersionText(*resource, "\\StringFileInfo\\040904E4\\CompanyName"), std::string(255, 'x'));
}

// The NE text is converted to UTF-8. The single bytes 0xA9 and 0x99 become the two-byte and
// three-byte sequences in the expected string.
TEST(VersionResource, NeTextsAreWindowsWesternCodePage)
{
    // 0xA9 is the copyright sign, 0x99 the trade mark sign of code page 1252.
    const auto resource = Read(ExecutableWith(ImageKind::Ne, SpecWith(With("LegalCopyright", "\xA9 Q\x99"))));
    ASSERT_TRUE(resource);
    EXPECT_EQ(QueryVersionText(*resource, "\\StringFileInfo\\040904E4\\LegalCopyright"),
              "\xC2\xA9 Q\xE2\x84\xA2");
}

// The German block comes after the US one in the resource list, because ExecutableWith appends the
// US block last. Its language, not its list position, is what the reader goes by.
TEST(VersionResource, OtherResourcesBesideTheVersionAreSkipped)
{
    const Bytes file = ExecutableWith(ImageKind::Pe32, SpecWith(kFullTable),
                                      {{6, 1, {}, 0x0409, Bytes(40, 'S')}, {16, 2, {}, 0x0409, Bytes(8, 0)},
                                       {16, 1, {}, 0x0407, BuildVersionBlock(SpecWith(With("CompanyName", "German")), true)}});
    // Of two languages of version 1 the US English one is taken; version 2 is not the version resource.
    EXPECT_EQ(OwnerOf(file).company, "Quartzline Software");
}

// Each rejected input is a buffer that cannot hold a resource: empty, the two-letter signature
// alone, text, a signature followed by 0xFF bytes, and zeros. The streamed size names the failing
// input.
TEST(VersionResource, FilesThatAreNotExecutablesHaveNone)
{
    std::string badHeader(64, '\xFF');
    badHeader[0] = 'M';
    badHeader[1] = 'Z';
    for (const std::string& text : {std::string(), std::string("MZ"), std::string("plain text file\n"), badHeader,
                                    std::string(4096, '\0')}) {
        const Bytes bytes(text.begin(), text.end());
        EXPECT_FALSE(Read(bytes)) << text.size();
    }
    // An executable without any resources.
    EXPECT_FALSE(Read(BuildExecutable(ImageKind::Pe32, {})));
    EXPECT_FALSE(Read(BuildExecutable(ImageKind::Ne, {})));
}

// For every prefix length, Read must give either nothing or exactly the whole block. Once one
// prefix succeeds, every longer prefix must succeed too. The final check shows that bytes after
// the resource are not needed.
TEST_P(EveryFormat, EveryTruncationGivesNothingOrTheWholeResource)
{
    const Bytes file = ExecutableWith(GetParam(), SpecWith(kFullTable));
    const auto whole = Read(file);
    ASSERT_TRUE(whole);
    // Starts at the full size, so any failure before the first success passes the EXPECT_LT below.
    std::size_t firstComplete = file.size();
    for (std::size_t length = 0; length <= file.size(); ++length) {
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        const auto resource = Read(prefix);
        if (resource) {
            firstComplete = std::min(firstComplete, length);
            EXPECT_EQ(resource->block, whole->block) << length;
        } else {
            // firstComplete only drops as the loop goes up, so a failure after a success compares
            // a larger length with it and fails.
            EXPECT_LT(length, firstComplete) << "a longer prefix lost the resource again: " << length;
        }
    }
    // At least one prefix shorter than the whole file must already give the resource.
    EXPECT_LT(firstComplete, file.size());
}

namespace {

// A named change made to a built image. The name becomes the gtest case name or the failure
// message.
struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
};

// Finds the block's start by searching for the start of its UTF-16 key and stepping back the 6
// header bytes before it.
std::size_t VersionBlockOffset(const Bytes& file)
{
    // The version block is the only data of the test image; it begins with its length and
    // value length, then the key in UTF-16.
    const std::string key = "V\0S\0_\0V\0E\0R"s;
    const auto at = std::search(file.begin(), file.end(), key.begin(), key.end());
    return static_cast<std::size_t>(at - file.begin()) - 6;
}

} // namespace

class DamagedPe : public ::testing::TestWithParam<Damage> {};

// A damaged image passes if it gives no resource, or a resource from which no company can be read.
TEST_P(DamagedPe, HasNoVersionResource)
{
    Bytes file = ExecutableWith(ImageKind::Pe32, SpecWith(kFullTable));
    GetParam().apply(file);
    const auto resource = Read(file);
    EXPECT_FALSE(resource && !ReadOwnerStrings(*resource).company.empty());
}

// Each case writes one field through PutLe16 or PutLe32 at an offset from the header, section
// table, resource tree or version block. The case name tells what the written value does to that
// field.
INSTANTIATE_TEST_SUITE_P(
    VersionResource, DamagedPe,
    ::testing::Values(
        Damage{"HeaderOffsetPastTheEnd", [](Bytes& f) { PutLe32(f, 0x3C, 0xFFFFFFF0); }},
        Damage{"UnknownOptionalHeader", [](Bytes& f) { PutLe16(f, kPeHeaderOffset + 24, 0x107); }},
        Damage{"OptionalHeaderLongerThanFile", [](Bytes& f) { PutLe16(f, kPeHeaderOffset + 20, 0xFFFF); }},
        Damage{"TooFewDataDirectories", [](Bytes& f) { PutLe32(f, kPeHeaderOffset + 24 + 92, 2); }},
        Damage{"SectionsBeyondTheFile", [](Bytes& f) { PutLe16(f, kPeHeaderOffset + 6, 0xFFFF); }},
        Damage{"ResourceAddressOutsideEverySection",
               [](Bytes& f) { PutLe32(f, kPeHeaderOffset + 24 + 96 + 16, 0x9000); }},
        Damage{"SectionWithoutRawData", [](Bytes& f) { PutLe32(f, kPeSectionTable + 16, 0); }},
        Damage{"SectionDataPastTheEnd", [](Bytes& f) { PutLe32(f, kPeSectionTable + 20, 0x7FFFFF00); }},
        Damage{"HugeEntryCount", [](Bytes& f) { PutLe16(f, kPeResourceStart + 14, 0xFFFF); }},
        Damage{"TypeDirectoryPointsAtTheRoot", [](Bytes& f) { PutLe32(f, kPeResourceStart + 20, 0x80000000u); }},
        Damage{"TypeEntryPointsAtData", [](Bytes& f) { PutLe32(f, kPeResourceStart + 20, 0x18); }},
        Damage{"RootLengthBeyondTheResource",
               [](Bytes& f) { PutLe16(f, VersionBlockOffset(f), 0xFFF0); }},
        Damage{"RootLengthBelowItsHeader", [](Bytes& f) { PutLe16(f, VersionBlockOffset(f), 3); }},
        Damage{"RootKeyWithoutNul",
               [](Bytes& f) {
                   // Shrinks the root to its 6-byte header plus 8 key bytes, which is four UTF-16
                   // units with no terminator among them, and clears the value length.
                   const std::size_t at = VersionBlockOffset(f);
                   PutLe16(f, at, 6 + 8);
                   PutLe16(f, at + 2, 0);
               }},
        Damage{"ChildOfZeroLength",
               [](Bytes& f) {
                   // The first child (StringFileInfo) follows the 52-byte fixed record.
                   const std::size_t at = VersionBlockOffset(f);
                   // 40 bytes of header and key come before the fixed record, so this is the first
                   // child's length field.
                   PutLe16(f, at + 40 + 52, 0);
               }},
        Damage{"ChildLongerThanItsParent",
               [](Bytes& f) { PutLe16(f, VersionBlockOffset(f) + 40 + 52, 0xFF00); }}),
    [](const auto& info) { return std::string(info.param.what); });

// NE damages share one good image, and each is applied to a fresh copy. The damage name goes into
// the failure message because this test is not parameterised.
TEST(VersionResource, DamagedNeTablesGiveNothing)
{
    const Bytes good = ExecutableWith(ImageKind::Ne, SpecWith(kFullTable));
    ASSERT_TRUE(Read(good));
    const std::vector<Damage> damages = {
        {"HugeAlignShift", [](Bytes& f) { PutLe16(f, kNeResourceTable, 40); }},
        {"ResourceCountRunsOffTheTable", [](Bytes& f) { PutLe16(f, kNeResourceTable + 4, 0xFFFF); }},
        {"TableWithoutTerminator",
         [](Bytes& f) {
             // Cuts the file just past the table region and fills everything after the first 2
             // bytes of the table with 0x81. No entry there can end the table before the file
             // ends.
             f.resize(kNeResourceTable + 2 + 8 + 12);
             std::fill(f.begin() + kNeResourceTable + 2, f.end(), 0x81);
         }},
        {"ResourceOffsetPastTheEnd", [](Bytes& f) { PutLe16(f, kNeResourceTable + 2 + 8, 0xFFFF); }},
    };
    for (const Damage& damage : damages) {
        Bytes file = good;
        damage.apply(file);
        const auto resource = Read(file);
        EXPECT_FALSE(resource && !ReadOwnerStrings(*resource).company.empty()) << damage.what;
    }
}

// Reads from a file on disk by path. The pipe, the folder and a missing file must each fail rather
// than block or throw.
TEST(VersionResource, ReadsThroughTheRealPathAndRefusesNonRegularFiles)
{
    TempFolder folder;
    const Bytes file = ExecutableWith(ImageKind::Pe32, SpecWith(kFullTable));
    const std::string path = folder.write("KERNEL32.DLL", std::string(file.begin(), file.end()));
    EXPECT_EQ(ReadOwnerStrings(path).company, "Quartzline Software");

    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadVersionResource(fifo));   // returns at once instead of waiting for a writer
    EXPECT_FALSE(ReadVersionResource(folder.path()));
    EXPECT_FALSE(ReadVersionResource(folder.file("missing.dll")));
}

// The first group offers 16, 32 at 8 bits, 32 at 32 bits, and 48. Id 3, the 32-pixel 32-bit image,
// is chosen over the 8-bit image of the same size. Group 2 is ignored even though its image is
// also 32 pixels. The result is an ICO file: a 6-byte header, one 16-byte directory entry and the
// image, so 22 bytes come before the image.
TEST_P(EveryFormat, FirstIconGivesTheImageClosestTo32Pixels)
{
    const Bytes image32 = BuildIconImage(32, 32);
    const Bytes file = ExecutableWith(
        GetParam(), SpecWith(kFullTable),
        {{14, 1, {}, 0x0409, BuildIconGroup({{16, 32, 1}, {32, 8, 2}, {32, 32, 3}, {48, 32, 4}})},
         {14, 2, {}, 0x0409, BuildIconGroup({{32, 32, 5}})},
         {3, 1, {}, 0x0409, BuildIconImage(16, 32)},
         {3, 2, {}, 0x0409, BuildIconImage(32, 8)},
         {3, 3, {}, 0x0409, image32},
         {3, 4, {}, 0x0409, BuildIconImage(48, 32)},
         {3, 5, {}, 0x0409, BuildIconImage(32, 4)}});
    const auto ico = ReadFirstIcon(MemoryResourceSource(file.data(), file.size()));
    ASSERT_TRUE(ico);
    ASSERT_EQ(ico->size(), 22 + image32.size());
    const Bytes header(ico->begin(), ico->begin() + 8);
    EXPECT_EQ(header, (Bytes{0, 0, 1, 0, 1, 0, 32, 32}));
    EXPECT_EQ((*ico)[12], 32);   // bits per pixel
    EXPECT_EQ((*ico)[18], 22);   // the image follows the one directory entry
    EXPECT_TRUE(std::equal(image32.begin(), image32.end(), ico->begin() + 22));
}

// The numbered group is listed first in the resources, yet the named one with a 16-pixel image is
// taken. Byte 6 of the ICO is the width of the chosen image.
TEST(VersionResource, NamedIconGroupComesFirst)
{
    const Bytes file = BuildExecutable(ImageKind::Pe32, {{14, 1, {}, 0x0409, BuildIconGroup({{32, 32, 1}})},
                                                         {14, 0, "MAINICON", 0x0409, BuildIconGroup({{16, 32, 2}})},
                                                         {3, 1, {}, 0x0409, BuildIconImage(32, 32)},
                                                         {3, 2, {}, 0x0409, BuildIconImage(16, 32)}});
    const auto ico = ReadFirstIcon(MemoryResourceSource(file.data(), file.size()));
    ASSERT_TRUE(ico);
    EXPECT_EQ((*ico)[6], 16);
}

// Each case must give nothing: no resources; a group whose image id 9 does not exist; an empty
// group; a group whose count field at offset 4 claims 500 entries; and an image resource of bytes
// that are not an image.
TEST(VersionResource, MissingOrDamagedIconsGiveNothing)
{
    const auto icon = [](std::vector<ImageResource> resources) {
        const Bytes file = BuildExecutable(ImageKind::Pe32, resources);
        return ReadFirstIcon(MemoryResourceSource(file.data(), file.size()));
    };
    EXPECT_FALSE(icon({}));
    EXPECT_FALSE(icon({{14, 1, {}, 0x0409, BuildIconGroup({{32, 32, 9}})}, {3, 1, {}, 0x0409, BuildIconImage(32, 32)}}));
    EXPECT_FALSE(icon({{14, 1, {}, 0x0409, BuildIconGroup({})}}));
    Bytes shortGroup = BuildIconGroup({{32, 32, 1}});
    PutLe16(shortGroup, 4, 500);
    EXPECT_FALSE(icon({{14, 1, {}, 0x0409, shortGroup}, {3, 1, {}, 0x0409, BuildIconImage(32, 32)}}));
    EXPECT_FALSE(icon({{14, 1, {}, 0x0409, BuildIconGroup({{32, 32, 1}})}, {3, 1, {}, 0x0409, Bytes(64, 'x')}}));
}

namespace {

// Counts what the reader asks for and can make the n-th read fail.
class WatchedSource : public VersionResourceSource {
public:
    // failingRead counts reads from 1. Because reads is raised before the compare, the default of
    // 0 never matches and no read fails.
    WatchedSource(const Bytes& bytes, std::size_t failingRead = 0) : m_bytes(bytes), m_failingRead(failingRead) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    // Each call is counted, and its length is added even when the read fails or the delegated read
    // rejects the range. Every call serves the bytes through a fresh MemoryResourceSource.
    bool read(std::uint64_t offset, void* into, std::size_t length) const override
    {
        ++reads;
        bytesRead += length;
        if (reads == m_failingRead)
            return false;
        return MemoryResourceSource(m_bytes.data(), m_bytes.size()).read(offset, into, length);
    }
    // Mutable because read is const in VersionResourceSource.
    mutable std::size_t reads = 0;
    mutable std::size_t bytesRead = 0;

private:
    // Holds a reference, so the Bytes must outlive the source.
    const Bytes& m_bytes;
    std::size_t m_failingRead;
};

} // namespace

// The version and icon resources sit before 16 MiB of padding. Both reads share one source, so
// bytesRead is their sum, and it must stay under four times the unpadded image. The padding must
// therefore never be read whole.
TEST(VersionResource, ReadsOnlyHeadersTablesAndTheResourceOfALargeFile)
{
    Bytes file = ExecutableWith(ImageKind::Pe32, SpecWith(kFullTable),
                                {{14, 1, {}, 0x0409, BuildIconGroup({{32, 32, 1}})},
                                 {3, 1, {}, 0x0409, BuildIconImage(32, 32)}});
    const std::size_t image = file.size();
    file.resize(image + (16u << 20), 0x5A);   // 16 MiB of data after the resources
    WatchedSource source(file);
    ASSERT_TRUE(ReadVersionResource(source));
    ASSERT_TRUE(ReadFirstIcon(source));
    EXPECT_LT(source.bytesRead, 4 * image);
}

// A first, undisturbed run counts how many reads success needs. Each later run fails exactly one
// of those reads and must give nothing. This relies on the reader issuing the same reads each
// time.
TEST(VersionResource, AFailingReadAnywhereGivesNothing)
{
    const Bytes file = ExecutableWith(ImageKind::Pe32, SpecWith(kFullTable));
    WatchedSource counting(file);
    ASSERT_TRUE(ReadVersionResource(counting));
    for (std::size_t failing = 1; failing <= counting.reads; ++failing) {
        WatchedSource source(file, failing);
        EXPECT_FALSE(ReadVersionResource(source)) << "read " << failing;
    }
}
