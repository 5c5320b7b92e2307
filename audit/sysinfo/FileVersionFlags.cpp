/*
 * Turns numeric version parts and flag, OS, type and subtype codes into display texts; codes
 * without a listed text give an empty string or "Unknown".
 */
#include "audit/sysinfo/FileVersionFlags.h"

#include <array>
#include <utility>

namespace quernal {

namespace {

constexpr std::uint32_t kTypeDriver = 3;
constexpr std::uint32_t kTypeFont = 4;

std::string SignedPart(std::uint32_t part16)
{
    // Each 16-bit part is shown signed, so 65535 appears as "-1".
    return std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(part16)));
}

} // namespace

std::string VersionText(std::uint32_t high, std::uint32_t low)
{
    return SignedPart(high >> 16) + "." + SignedPart(high & 0xFFFF) + "." + SignedPart(low >> 16) + "." +
           SignedPart(low & 0xFFFF);
}

std::string FileFlagsText(std::uint32_t flags)
{
    static constexpr std::pair<std::uint32_t, const char*> kWords[] = {
        {0x01, "Debug "}, {0x02, "PreRel "}, {0x04, "Patched "},
        {0x08, "Private "}, {0x10, "Info "}, {0x20, "Special "}};
    std::string text;
    // Set bits add their words in table order, each with a trailing blank, so flags 3 give "Debug
    // PreRel ". Other bits are ignored.
    for (const auto& [bit, word] : kWords) {
        if (flags & bit)
            text += word;
    }
    return text;
}

std::string FileOsText(std::uint32_t os)
{
    switch (os) {
    case 0x00010001: return "DOS-Win16";
    case 0x00010004: return "DOS-Win32";
    case 0x00020002: return "OS/2-16 PM-16";
    case 0x00030003: return "OS/2-16 PM-32";
    case 0x00040004: return "NT-Win32";
    // Only 0 gives "Unknown"; any other unlisted value gives empty text.
    case 0: return "Unknown";
    default: return {};
    }
}

std::string FileTypeText(std::uint32_t type)
{
    switch (type) {
    case 1: return "App";
    case 2: return "DLL";
    case kTypeDriver: return "Driver";
    case kTypeFont: return "Font";
    case 5: return "VxD";
    case 7: return "Lib";
    default: return "Unknown";
    }
}

std::string FileSubtypeText(std::uint32_t type, std::uint32_t subtype)
{
    static constexpr std::array<const char*, 11> kDrivers = {
        "Unknown", "Printer drv", "Keyboard drv", "Language drv", "Display drv", "Mouse drv",
        "Network drv", "System drv", "Installable", "Sound drv", "Comm drv"};
    static constexpr std::array<const char*, 3> kFonts = {"Raster Font", "Vector Font", "TrueType Font"};
    // Driver subtypes index the table from 0 and font subtypes from 1, so font subtype 3 gives
    // "TrueType Font". Anything else gives empty text.
    if (type == kTypeDriver && subtype < kDrivers.size())
        return kDrivers[subtype];
    if (type == kTypeFont && subtype >= 1 && subtype <= kFonts.size())
        return kFonts[subtype - 1];
    return {};
}

} // namespace quernal
