/*
 * Checks how Linux file state becomes DOS-style attribute words and how those words become text.
 * AttributeSummary names only a fixed set of words and gives "No Attribs" for everything else.
 * AttributesFromMode sets read-only when no write bit is set and hidden for a leading dot. The
 * parsers read raw NTFS words and Samba DOSATTRIB values, and LinuxFileAttributes combines them
 * for real files, where a Samba attribute wins over the mode rule.
 */
#include "audit/platform/linux/LinuxFileAttributes.h"
#include "audit/sysinfo/VersionResourceStrings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace quernal;
using namespace std::string_literals;

TEST(AttributeSummary, ExactMatchOfTheWholeWord)
{
    // Any combination outside the table, such as 35, gives "No Attribs" even when each of its bits
    // has a name. Inside a summary the letters always come in the order R, A, S, H.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "Read Only"}, {2, "Hidden"},   {4, "System"},   {32, "Archive"},   {3, "R, H"},
        {5, "R, S"},      {6, "S, H"},     {7, "R, S, H"},  {33, "R, A"},      {34, "A, H"},
        {36, "A, S"},     {37, "R, A, S"}, {38, "A, S, H"}, {39, "R, A, S, H"},
        {0, "No Attribs"}, {35, "No Attribs"}, {0x80, "No Attribs"}, {0x820, "No Attribs"},
        {0x120, "No Attribs"}, {0x10, "No Attribs"}, {kInvalidFileAttributes, "No Attribs"}};
    for (const auto& [word, text] : cases)
        EXPECT_EQ(AttributeSummary(word), text) << word;
}

TEST(LinuxFileAttributes, ModeAndNameRuleWhereNoDosAttributesAreKept)
{
    // 0644 keeps the owner write bit, so the file is not read-only, while 0444 and 0400 have no
    // write bit at all.
    EXPECT_EQ(AttributesFromMode(0100644, "a.dll"), 0u);
    EXPECT_EQ(AttributesFromMode(0100444, "a.dll"), kAttributeReadOnly);
    EXPECT_EQ(AttributesFromMode(0100400, "a.dll"), kAttributeReadOnly);
    EXPECT_EQ(AttributesFromMode(0100464, "a.dll"), 0u);   // a group write bit is a write bit
    // Only a leading dot hides a file: ".profile" is hidden and "a.b" is not. The two rules
    // combine as separate bits for ".x".
    EXPECT_EQ(AttributesFromMode(0100644, ".profile"), kAttributeHidden);
    EXPECT_EQ(AttributesFromMode(0100555, ".x"), kAttributeReadOnly | kAttributeHidden);
    EXPECT_EQ(AttributesFromMode(0100644, "a.b"), 0u);
}

TEST(LinuxFileAttributes, NtfsAttributeWords)
{
    // The big-endian parser needs exactly four bytes; one byte or an empty value gives no result.
    EXPECT_EQ(ParseNtfsAttribBigEndian("\x00\x00\x00\x21"s), 0x21u);
    EXPECT_EQ(ParseNtfsAttribBigEndian("\x00\x00\x08\x20"s), 0x820u);
    EXPECT_FALSE(ParseNtfsAttribBigEndian("\x21"s));
    EXPECT_FALSE(ParseNtfsAttribBigEndian(""));
    const std::uint32_t word = 0x26;
    // The native parser reads the word in host byte order, so the test builds its bytes from a
    // real uint32_t. Five bytes are refused.
    EXPECT_EQ(ParseNtfsAttribNative(std::string(reinterpret_cast<const char*>(&word), 4)), 0x26u);
    EXPECT_FALSE(ParseNtfsAttribNative("\x26\0\0\0\0"s));
}

TEST(LinuxFileAttributes, SambaDosAttribFormats)
{
    // Samba text is hex with a 0x or 0X prefix, and a trailing NUL is accepted.
    EXPECT_EQ(ParseSambaDosAttrib("0x20"), 0x20u);
    EXPECT_EQ(ParseSambaDosAttrib("0x23\0"s), 0x23u);
    EXPECT_EQ(ParseSambaDosAttrib("0X1"), 0x1u);
    // Hex text first, then the encoded record: the text decides.
    EXPECT_EQ(ParseSambaDosAttrib("0x21\0\0\0\x04\0\x04\0\x01\0\0\0\x22\0\0\0"s), 0x21u);
    // Empty text, version 4 with the attribute flagged valid.
    EXPECT_EQ(ParseSambaDosAttrib("\0\0\x04\0\x04\0\0\0\x01\0\0\0\x27\0\0\0"s), 0x27u);
    // Version 1 holds the attribute word first.
    EXPECT_EQ(ParseSambaDosAttrib("\0\0\x01\0\x01\0\0\0\x22\0\0\0"s), 0x22u);
    // Version 4 whose flags say the attribute is not set; an unknown version; cut short; garbage.
    EXPECT_FALSE(ParseSambaDosAttrib("\0\0\x04\0\x04\0\0\0\x00\0\0\0\x27\0\0\0"s));
    EXPECT_FALSE(ParseSambaDosAttrib("\0\0\x09\0\x09\0\0\0\x01\0\0\0\x27\0\0\0"s));
    EXPECT_FALSE(ParseSambaDosAttrib("\0\0\x04\0\x04\0"s));
    // A prefix with no digits gives no result.
    EXPECT_FALSE(ParseSambaDosAttrib("0x"));
    EXPECT_FALSE(ParseSambaDosAttrib("garbage"));
    EXPECT_FALSE(ParseSambaDosAttrib(""));
}

namespace {

// The attributes of a file asked by its path, checked against those asked through an open
// descriptor of it, which a scan uses.
std::uint32_t AskedBothWays(const LinuxFileAttributes& attributes, const std::string& path)
{
    const std::uint32_t byPath = attributes.GetFileAttributes(path);
    // If the file cannot be opened, the descriptor check is skipped and only the path result is
    // returned.
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        EXPECT_EQ(attributes.GetOpenFileAttributes(path, fd), byPath) << path;
        ::close(fd);
    }
    return byPath;
}

} // namespace

TEST(LinuxFileAttributes, RealFiles)
{
    tqxtest::TempFolder folder;
    const LinuxFileAttributes attributes;
    const std::string plain = folder.write("plain", "x");
    const std::string locked = folder.write("locked", "x");
    ::chmod(locked.c_str(), 0444);
    const std::string hidden = folder.write(".hidden", "x");
    EXPECT_EQ(AskedBothWays(attributes, plain), 0u);
    EXPECT_EQ(AskedBothWays(attributes, locked), kAttributeReadOnly);
    EXPECT_EQ(AskedBothWays(attributes, hidden), kAttributeHidden);
    // A missing file yields kInvalidFileAttributes, which AttributeSummary turns into "No
    // Attribs".
    EXPECT_EQ(attributes.GetFileAttributes(folder.file("missing")), kInvalidFileAttributes);
}

TEST(LinuxFileAttributes, SambaAttributeOfARealFileWinsOverTheModeRule)
{
    tqxtest::TempFolder folder;
    const std::string path = folder.write("shared.doc", "x");
    // A file system without user extended attributes skips the test rather than failing it, and
    // errno shows which failure occurred.
    if (::setxattr(path.c_str(), "user.DOSATTRIB", "0x27", 4, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user extended attributes (errno " << errno << ")";
    EXPECT_EQ(AskedBothWays(LinuxFileAttributes(), path), 0x27u);

    // The attribute is found among others, and a file with only others falls to the mode rule.
    const std::string tagged = folder.write("tagged.doc", "x");
    // The text DOSATTRIB stored under another attribute name must not be taken as the attribute,
    // so this file falls to the mode rule and gives 0.
    ASSERT_EQ(::setxattr(tagged.c_str(), "user.comment", "DOSATTRIB", 9, 0), 0);
    const std::string both = folder.write("both.doc", "x");
    ASSERT_EQ(::setxattr(both.c_str(), "user.comment", "x", 1, 0), 0);
    ASSERT_EQ(::setxattr(both.c_str(), "user.DOSATTRIB", "0x21", 4, 0), 0);
    // DOSATTRIB2 starts with the attribute's name. The expected 0x21 shows that only the exact
    // name is read.
    ASSERT_EQ(::setxattr(both.c_str(), "user.DOSATTRIB2", "0x02", 4, 0), 0);
    const LinuxFileAttributes attributes;
    EXPECT_EQ(AskedBothWays(attributes, tagged), 0u);
    EXPECT_EQ(AskedBothWays(attributes, both), 0x21u);
    EXPECT_EQ(attributes.GetFileAttributes(path), 0x27u) << "asked again on the same device";
}
