/*
 * Tests the text parsers behind LinuxSystemValues on fixed inputs, then the class itself against a
 * temporary folder laid out like the system root. Every value is read from a file below the root
 * it was given, and a missing or unreadable source gives an empty value or no value, never an
 * error.
 */
#include "audit/platform/linux/LinuxSystemValues.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace quernal {
namespace {

TEST(OsRelease, ReadsQuotedAndPlainValues)
{
    // Double and single quotes are removed, and \" inside double quotes becomes a quote. Comment
    // lines and lines without "=" are skipped. A key with nothing after "=" is kept with an empty
    // value.
    const auto values = ParseOsRelease("# comment\n"
                                       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                       "VERSION_ID='12'\n"
                                       "ID=debian\n"
                                       "NAME=\"Say \\\"hi\\\"\"\n"
                                       "garbage line without equals\n"
                                       "EMPTY=");
    EXPECT_EQ(values.at("PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(values.at("VERSION_ID"), "12");
    EXPECT_EQ(values.at("ID"), "debian");
    EXPECT_EQ(values.at("NAME"), "Say \"hi\"");
    EXPECT_EQ(values.at("EMPTY"), "");
    EXPECT_EQ(values.count("# comment"), 0u);
}

TEST(CpuInfo, TakesTheFirstProcessorOnly)
{
    const char* text = "processor\t: 0\n"
                       "vendor_id\t: GenuineIntel\n"
                       "cpu family\t: 6\n"
                       "model\t\t: 158\n"
                       "model name\t: Intel(R) Core(TM) i7\n"
                       "stepping\t: 10\n"
                       "flags\t\t: fpu vme mmx fxsr sse\n"
                       "\n"
                       "processor\t: 1\n"
                       "vendor_id\t: AuthenticAMD\n"
                       "cpu family\t: 23\n";
    // Parsing stops at the first blank line, so the second processor's vendor never shows. The
    // identifier joins the given architecture with the family, model and stepping fields. "MMX" is
    // reported when mmx appears among the flags.
    const CpuValues cpu = ParseCpuInfo(text, "x86_64");
    EXPECT_EQ(cpu.vendor, "GenuineIntel");
    EXPECT_EQ(cpu.identifier, "x86_64 Family 6 Model 158 Stepping 10");
    EXPECT_EQ(cpu.mmx, "MMX");
}

TEST(CpuInfo, MissingFieldsAndGarbageGiveEmptyTexts)
{
    // The flag must match as a whole word. Without family, model and stepping, the identifier
    // stays empty rather than partly filled.
    const CpuValues noMmx = ParseCpuInfo("vendor_id : AuthenticAMD\nflags : fpu mmxext sse\n", "x86_64");
    EXPECT_EQ(noMmx.vendor, "AuthenticAMD");
    EXPECT_EQ(noMmx.mmx, "");   // mmxext is not mmx
    EXPECT_EQ(noMmx.identifier, "");

    const CpuValues garbage = ParseCpuInfo("\x01\x02 no colon here\n\n\n:::\n", "x86_64");
    EXPECT_EQ(garbage.vendor, "");
    EXPECT_EQ(ParseCpuInfo("", "x86_64").identifier, "");
}

TEST(MemInfo, ReadsMemTotalInBytes)
{
    // The kB figure is multiplied by 1024: 65024 × 1024 = 66584576. The MemTotal line may come
    // anywhere in the text. A line with no number, or no such line, gives no value.
    EXPECT_EQ(ParseMemTotal("MemTotal:          65024 kB\nMemFree: 1 kB\n"), 66584576u);
    EXPECT_EQ(ParseMemTotal("MemFree: 1 kB\nMemTotal: 16318036 kB\n"), 16318036ull * 1024);
    EXPECT_FALSE(ParseMemTotal("MemTotal: kB\n").has_value());
    EXPECT_FALSE(ParseMemTotal("MemTot").has_value());
    EXPECT_FALSE(ParseMemTotal("").has_value());
}

TEST(UserName, FullNameFromThePasswordCommentElseTheLogin)
{
    // The full name is the text before the first comma, trimmed. If that is empty, the login is
    // used instead.
    EXPECT_EQ(FullNameFromGecos("Ann Smith,Room 4,555,,", "ann"), "Ann Smith");
    EXPECT_EQ(FullNameFromGecos("  Bob  ", "bob"), "Bob");
    EXPECT_EQ(FullNameFromGecos(",,,", "carol"), "carol");
    EXPECT_EQ(FullNameFromGecos("", "root"), "root");
}

TEST(ComputerName, FirstLabelUpperCasedAtMost15Characters)
{
    struct Case {
        const char* host;
        const char* name;
    };
    // The name is the host name up to its first dot, with a trailing newline dropped, upper-cased
    // and cut to 15 characters. For example, "a-very-long-host-name-indeed" gives
    // "A-VERY-LONG-HOS".
    const Case cases[] = {
        {"auditpc\n", "AUDITPC"},
        {"build-server-01.example.org", "BUILD-SERVER-01"},
        {"a-very-long-host-name-indeed", "A-VERY-LONG-HOS"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputerNameFromHostName(c.host), c.name) << c.host;
}

TEST(LinuxSystemValuesTest, ReadsEveryValueBelowItsRoot)
{
    tqxtest::TempFolder root;
    root.write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n");
    root.write("etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    root.write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    root.write("proc/sys/kernel/hostname", "auditpc.lan\n");
    root.write("proc/meminfo", "MemTotal:          65536 kB\n");
    root.write("proc/cpuinfo", "vendor_id : GenuineIntel\ncpu family : 5\nmodel : 4\nstepping : 3\nflags : fpu mmx\n");
    // Every path is read below this root: etc/os-release, etc/machine-id and the proc files.
    const LinuxSystemValues host(root.path());

    EXPECT_EQ(host.ReadMachineValue(MachineValue::ProductName), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(host.ReadMachineValue(MachineValue::VersionNumber), "12");
    EXPECT_EQ(host.ReadMachineValue(MachineValue::SubVersionNumber), "6.1.0-18-amd64");
    EXPECT_EQ(host.ReadMachineValue(MachineValue::ProductId), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(host.ReadMachineValue(MachineValue::VendorIdentifier), "GenuineIntel");
    EXPECT_NE(host.ReadMachineValue(MachineValue::Identifier).find("Family 5 Model 4 Stepping 3"), std::string::npos);
    EXPECT_EQ(host.ReadMachineValue(MachineValue::MmxIdentifier), "MMX");
    EXPECT_EQ(host.ReadMachineValue(MachineValue::RegisteredOrganization), "");
    EXPECT_EQ(host.ReadMachineValue(MachineValue::PlusVersionNumber), "");
    // SystemRoot and SysDir are fixed texts, not read from the root. RegisteredOwner is not empty
    // even though no file under the root supplies it.
    EXPECT_EQ(host.ReadMachineValue(MachineValue::SystemRoot), "/usr");
    EXPECT_EQ(host.ReadMachineValue(MachineValue::SysDir), "/usr/lib");
    EXPECT_FALSE(host.ReadMachineValue(MachineValue::RegisteredOwner).empty());
    // 65536 kB × 1024 = 67108864 bytes, and "auditpc.lan" gives the computer name AUDITPC.
    EXPECT_EQ(host.TotalPhysicalMemory(), 67108864u);
    EXPECT_EQ(host.ComputerName(), "AUDITPC");
}

TEST(LinuxSystemValuesTest, MissingSourcesGiveEmptyValues)
{
    tqxtest::TempFolder root;
    // An empty root gives empty texts and no memory size.
    const LinuxSystemValues host(root.path());
    EXPECT_EQ(host.ReadMachineValue(MachineValue::ProductName), "");
    EXPECT_EQ(host.ReadMachineValue(MachineValue::ProductId), "");
    EXPECT_EQ(host.ReadMachineValue(MachineValue::Identifier), "");
    EXPECT_FALSE(host.TotalPhysicalMemory().has_value());
    // The host name then comes from the system itself.
    EXPECT_LE(host.ComputerName().size(), 15u);
}

} // namespace
} // namespace quernal
