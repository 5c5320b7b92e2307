/*
 * Checks the texts produced for the fields of a fixed version record: version numbers, flag words,
 * operating system, type and subtype.
 */
#include "audit/sysinfo/FileVersionFlags.h"

#include <gtest/gtest.h>

using namespace quernal;

TEST(FileVersionFlags, VersionPartsAreSigned16BitNumbers)
{
    // Each word is split high 16 bits first, and each part is read as signed, so 0xFFFF gives -1
    // and 0x8000 gives -32768.
    EXPECT_EQ(VersionText(0x00040000, 0x03B60000), "4.0.950.0");
    EXPECT_EQ(VersionText(0xFFFF0001, 0x7FFF8000), "-1.1.32767.-32768");
    EXPECT_EQ(VersionText(0, 0), "0.0.0.0");
}

TEST(FileVersionFlags, FlagWordsInTheirOrderEachWithASpace)
{
    // Bits 0 to 5 each add one word and a trailing space. 0x24 sets bits 2 and 5, and the bits in
    // 0xC0 add nothing.
    EXPECT_EQ(FileFlagsText(0), "");
    EXPECT_EQ(FileFlagsText(0x03), "Debug PreRel ");
    EXPECT_EQ(FileFlagsText(0x3F), "Debug PreRel Patched Private Info Special ");
    EXPECT_EQ(FileFlagsText(0x24), "Patched Special ");
    EXPECT_EQ(FileFlagsText(0xC0), "");
}

TEST(FileVersionFlags, OperatingSystems)
{
    // Only whole pairs of values get a name. Zero gives Unknown, while a value set in just one
    // 16-bit half gives an empty text.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x00010001, "DOS-Win16"}, {0x00010004, "DOS-Win32"}, {0x00020002, "OS/2-16 PM-16"},
        {0x00030003, "OS/2-16 PM-32"}, {0x00040004, "NT-Win32"}, {0, "Unknown"},
        {0x00000004, ""}, {0x00040000, ""}};
    for (const auto& [os, text] : cases)
        EXPECT_EQ(FileOsText(os), text) << std::hex << os;
}

TEST(FileVersionFlags, TypesAndSubTypes)
{
    struct Case {
        std::uint32_t type, subtype;
        const char* typeText;
        const char* subtypeText;
    };
    // Subtypes are named only for Driver and Font. A zero subtype reads Unknown for a driver but
    // is empty for a font.
    const Case cases[] = {
        {1, 0, "App", ""},        {2, 0, "DLL", ""},           {2, 3, "DLL", ""},
        {3, 0, "Driver", "Unknown"}, {3, 1, "Driver", "Printer drv"}, {3, 8, "Driver", "Installable"},
        {3, 10, "Driver", "Comm drv"}, {3, 11, "Driver", ""},  {4, 1, "Font", "Raster Font"},
        {4, 2, "Font", "Vector Font"}, {4, 3, "Font", "TrueType Font"}, {4, 0, "Font", ""},
        {4, 4, "Font", ""},       {5, 1, "VxD", ""},           {7, 0, "Lib", ""},
        {0, 1, "Unknown", ""},    {6, 0, "Unknown", ""},       {99, 3, "Unknown", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(FileTypeText(c.type), c.typeText) << c.type;
        EXPECT_EQ(FileSubtypeText(c.type, c.subtype), c.subtypeText) << c.type << "/" << c.subtype;
    }
}
