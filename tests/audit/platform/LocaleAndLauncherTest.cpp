/*
 * Tests the Linux locale helpers and the program search and start helpers. The locale tests turn C
 * library langinfo date and time forms into picture letters and separators, then read
 * LinuxLocaleSettings under an LC_ALL set through tqxtest::ScopedEnv, which sets the variable only
 * for that scope. The program tests build small files in a temporary folder. They check, by what
 * lands on disk or in a captured output file, that a PATH-style list is searched in order and that
 * a started program gets its arguments and environment exactly as given.
 */
#include "audit/platform/linux/LinuxLocaleSettings.h"
#include "audit/platform/linux/LinuxProgramLauncher.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace quernal {
namespace {

namespace fs = std::filesystem;

// Each case shows one rule. Plain conversions map one for one, as %d to dd and %Y to yyyy. %D and
// %F expand to whole pictures. The E and O modifiers and the - flag are dropped, so %-d gives d.
// %% gives a literal percent. Text between fields, including non-ASCII text, is kept. An unknown
// conversion such as %Q, or a lone % at the end, vanishes, so "%Q%d" gives "dd".
TEST(LocaleFormat, LanginfoFormsBecomePictureLetters)
{
    struct Case {
        const char* langinfo;
        const char* picture;
    };
    const Case cases[] = {
        {"%d/%m/%y", "dd/MM/yy"},      {"%m/%d/%Y", "MM/dd/yyyy"},  {"%e.%m.%Y", "d.MM.yyyy"},
        {"%D", "MM/dd/yy"},            {"%F", "yyyy-MM-dd"},        {"%-d.%-m.%Y", "d.M.yyyy"},
        {"%d %b %Y", "dd MMM yyyy"},   {"%d %B %Y", "dd MMMM yyyy"}, {"%Ey/%Om/%Od", "yy/MM/dd"},
        {"%Y年%m月%d日", "yyyy年MM月dd日"}, {"%H:%M:%S", "HH:mm:ss"},   {"%T", "HH:mm:ss"},
        {"%d%%%m", "dd%MM"},           {"%d/%m/%", "dd/MM/"},       {"%Q%d", "dd"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertLanginfoFormat(c.langinfo), c.picture) << c.langinfo;
}

// When the picture has no text between two fields, the given fallback "#" is returned. That covers
// "yyyyMMdd", where the fields touch, and also "dd" and the empty picture. Spaces around the
// separator are trimmed, so "d. M. yyyy" gives ".".
TEST(LocaleFormat, SeparatorIsTheTextBetweenTheFirstTwoFields)
{
    struct Case {
        const char* picture;
        const char* separator;
    };
    const Case cases[] = {
        {"dd.MM.yyyy", "."}, {"yyyy-MM-dd", "-"}, {"d. M. yyyy", "."}, {"MM/dd/yy", "/"},
        {"HH:mm:ss", ":"},   {"yyyyMMdd", "#"},   {"", "#"},           {"dd", "#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeparatorOfPicture(c.picture, "#"), c.separator) << c.picture;
}

TEST(LinuxLocaleSettingsTest, TheCLocaleGivesTheUsualSeparatorsAndRefusesChanges)
{
    tqxtest::ScopedEnv locale("LC_ALL", "C");
    LinuxLocaleSettings settings;
    EXPECT_EQ(settings.ShortDateFormat(), "MM/dd/yy");
    EXPECT_EQ(settings.DateSeparator(), "/");
    EXPECT_EQ(settings.TimeSeparator(), ":");
    // The settings report "," here even without a grouping character from the locale.
    EXPECT_EQ(settings.ThousandsSeparator(), ",");   // C defines none
    // The C locale's short date cannot be changed, so the call reports false and the next read
    // still gives MM/dd/yy.
    EXPECT_FALSE(settings.SetShortDateFormat("MM/dd/yyyy"));
    EXPECT_EQ(settings.ShortDateFormat(), "MM/dd/yy");
}

TEST(LinuxLocaleSettingsTest, DateFormatsAndSeparatorsFollowTheLocaleOfTheEnvironment)
{
    // The locales are compiled from the C library's sources into a folder of the test's own,
    // so the test needs neither root nor locales generated on the machine.
    tqxtest::TempFolder folder;
    struct Case {
        const char* name;
        const char* shortDate;
        const char* dateSeparator;
        const char* thousandsSeparator;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "MM/dd/yyyy", "/", ","},
        {"de_DE.UTF-8", "dd.MM.yyyy", ".", "."},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        // The locale source name is the part before the dot, so "de_DE.UTF-8" compiles with -i
        // de_DE -f UTF-8 into folder/de_DE.UTF-8. The -c switch makes localedef write its output
        // despite warnings.
        const tqxtest::CommandOutcome made = tqxtest::RunCommand(
            "/usr/bin/localedef", {"-c", "-i", name.substr(0, name.find('.')), "-f", "UTF-8", folder.path() + name});
        // An LC_TIME file under the new folder shows that the compile worked; if it did not,
        // localedef's error text is printed.
        ASSERT_TRUE(std::filesystem::exists(folder.path() + name + "/LC_TIME")) << made.err;
    }
    // LOCPATH is set only once every locale is built, and it stays set for the whole loop that
    // reads them.
    tqxtest::ScopedEnv path("LOCPATH", folder.path().c_str());
    for (const auto& c : cases) {
        tqxtest::ScopedEnv locale("LC_ALL", c.name);
        // The long date format is taken from the constructor argument, not from the locale. The
        // short date and the separators come from the locale named in LC_ALL.
        const LinuxLocaleSettings settings("dddd, d MMMM yyyy");
        EXPECT_EQ(settings.ShortDateFormat(), c.shortDate) << c.name;
        EXPECT_EQ(settings.DateSeparator(), c.dateSeparator) << c.name;
        EXPECT_EQ(settings.ThousandsSeparator(), c.thousandsSeparator) << c.name;
        EXPECT_EQ(settings.LongDateFormat(), "dddd, d MMMM yyyy") << "handed in by the program";
    }
}

TEST(LinuxLocaleSettingsTest, AnUninstalledLocaleFallsBackToC)
{
    // A locale name that is installed nowhere leaves the settings behaving like the C locale.
    tqxtest::ScopedEnv locale("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(LinuxLocaleSettings().ShortDateFormat(), "MM/dd/yy");
}

// Writes a small script and sets its mode to 0755 or 0644. This lets the search tests hold files
// that exist but lack the execute bit. Returns the full path of the script.
std::string MakeExecutable(const tqxtest::TempFolder& folder, const std::string& relative, bool executable)
{
    const std::string path = folder.write(relative, "#!/bin/true\n");
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
}

TEST(ProgramSearch, FindsTheFirstExecutableOnThePath)
{
    tqxtest::TempFolder folder;
    MakeExecutable(folder, "a/region-tool", false);
    const std::string good = MakeExecutable(folder, "b/region-tool", true);
    MakeExecutable(folder, "c/region-tool", true);
    fs::create_directories(folder.path() + "d/region-tool");
    // The search list is d:a:b:c. Folder d holds a directory named region-tool and folder a holds
    // a file without the execute bit, so both are passed over. The first match is b's file, and
    // c's file is never reached.
    const std::string path = folder.path() + "d:" + folder.path() + "a:" + folder.path() + "b:" + folder.path() + "c";

    EXPECT_EQ(FindExecutableOnPath("region-tool", path), good);
    EXPECT_EQ(FindExecutableOnPath("missing-tool", path), "");
    // A name that already holds a slash is checked as it stands, with no search. So it is found
    // even with an empty list, and it is refused when the file is not executable.
    EXPECT_EQ(FindExecutableOnPath(good, ""), good);
    EXPECT_EQ(FindExecutableOnPath(folder.path() + "a/region-tool", path), "");
    EXPECT_EQ(FindExecutableOnPath("", path), "");
}

// Polls every 10 ms for up to 10 seconds, because StartDetached returns without waiting for the
// child program.
bool WaitForFile(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(ProgramStart, PassesEachArgumentAsItStandsWithoutAShell)
{
    tqxtest::TempFolder folder;
    const std::string touch = FindExecutableOnPath("touch", "/usr/bin:/bin");
    ASSERT_FALSE(touch.empty());
    // A shell would split this name, expand $(id) and run the second command.
    const std::string odd = folder.path() + "a b; touch injected $(id) *";
    LinuxProgramLauncher launcher;
    const LaunchResult result = launcher.StartDetached(touch, {odd});
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_TRUE(WaitForFile(odd));
    // Exactly one entry in the folder shows that touch got the whole text as one file name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(ProgramStart, AMissingProgramIsReportedWithItsName)
{
    tqxtest::TempFolder folder;
    LinuxProgramLauncher launcher;
    const LaunchResult missing = launcher.StartDetached(folder.path() + "tasklens", {"x"});
    EXPECT_FALSE(missing.started);
    // The error text must contain the full path that was asked for.
    EXPECT_NE(missing.error.find(folder.path() + "tasklens"), std::string::npos);
    const LaunchResult notExecutable = launcher.StartDetached(MakeExecutable(folder, "plain", false), {});
    EXPECT_FALSE(notExecutable.started);
}

TEST(ProgramStart, AProgramRunToItsEndSeesOnlyTheEnvironmentItIsGiven)
{
    tqxtest::TempFolder folder;
    tqxtest::ScopedEnv secret("TQX_TEST_SECRET", "s3cret");
    tqxtest::ScopedEnv wanted("TQX_TEST_WANTED", "yes");
    tqxtest::ScopedEnv prefixed("TQXPRE_ONE", "1");
    // TQX_TEST_SECRET matches neither the whole name TQX_TEST nor the prefix TQXPRE_, so it is
    // left out. TQXPRE_ONE comes in through the prefix.
    const std::vector<std::string> subset = EnvironmentSubset({"TQX_TEST_WANTED", "TQX_TEST"}, {"TQXPRE_"});
    EXPECT_EQ(subset, (std::vector<std::string>{"TQX_TEST_WANTED=yes", "TQXPRE_ONE=1"}))
        << "a name is matched whole unless it is a prefix";

    const std::string env = FindExecutableOnPath("env", "/usr/bin:/bin");
    ASSERT_FALSE(env.empty());
    const std::string output = folder.path() + "env.txt";
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string error;
    // The env program prints its own environment into the file. The contents checked below
    // therefore show which variables reached the child: only the two entries of the subset.
    const std::optional<int> exitCode = RunToEnd(env, {}, fd, subset, error);
    ::close(fd);
    ASSERT_EQ(exitCode, 0) << error;
    EXPECT_EQ(tqxtest::ReadFile(output), "TQX_TEST_WANTED=yes\nTQXPRE_ONE=1\n");
}

TEST(ProgramStart, OwnExecutableFolderHoldsThisTestProgram)
{
    // The folder of the running test program ends with a slash and holds the platform_tests binary
    // itself.
    const std::string folder = OwnExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "platform_tests"));
}

} // namespace
} // namespace quernal
