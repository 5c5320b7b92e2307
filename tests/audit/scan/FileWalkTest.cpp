/*
 * Tests the file-walking layer: excluded names, pattern lists, NUL trimming, and FileWalker's walk
 * over a real temporary tree. Each walk builds a PatternList and gives it to FileWalker along with
 * a subfolder flag, a tick callback and, optionally, a callback that decides whether to retry a
 * failed folder. It then calls ScanFolderTree with a per-file callback and an unreadable-entry
 * callback, or calls CountFiles for totals. The FileWalkTree fixture writes a tree under A/ with
 * files of 1 to 4 bytes before each test. Tests then add links, special files or vanished folders
 * to check what is taken, in what order, and how failures are reported.
 */
#include "audit/scan/FileWalk.h"
#include "audit/text/AsciiText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quernal;

namespace {

// Drops every unreadable report, for tests that only look at the files taken.
const FileWalker::Unreadable kIgnoreUnreadable = [](const std::string&, const std::string&, bool) {};

// Returns each taken file's path with the base prefix cut off, in walk order. For example, base
// ".../A/" and file ".../A/B/b.txt" give "B/b.txt".
std::vector<std::string> Walk(const std::string& folder, const std::string& patterns, bool subDirs,
                              const std::string& base)
{
    PatternList list(patterns);
    FileWalker walker(list, subDirs, [] {});
    std::vector<std::string> seen;
    walker.ScanFolderTree(
        folder, [&](const WalkedFile& file) { seen.push_back(file.path().substr(base.size())); }, kIgnoreUnreadable);
    return seen;
}

TEST(ExclusionList, MatchesTheBareNameInAnyCaseAndOnlyWholeNames)
{
    struct Case {
        const char* name;
        bool excluded;
    };
    // Names that only contain an excluded name, such as "pagefile.sys.old" or a bare "tmp", must
    // not be excluded, while "backup.tmp" is.
    const Case cases[] = {
        {"PAGEFILE.SYS", true}, {"Pagefile.sys", true}, {"pagefile.sys", true}, {"pagefile.sys.old", false},
        {"tmp", false},         {"backup.tmp", true},   {"BACKUP.TMP", true},    {"msvcrt.dll", true},
        {"log.dat", true},      {"TQXAUDIT.dat", true}, {"SysInfo.dat", true},   {"LOG.dat-wal", true},
        {"TQX.dat-shm", true},  {"x.dat-journal", true}, {"LOG.dat-mj3F2A01B7", true}, {"quernal-scan", true}, {"tasklens", true},
        {"quernal.cfg", false}, {"report.doc", false},  {"zezirez.hlp", true},   {"qn6.rpt", false},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(IsExcludedFile(name), c.excluded) << c.name;
        // IsExcludedFile takes the name by reference and lower-cases it, so afterwards the name
        // must equal the lower-cased literal.
        EXPECT_EQ(name, LowerCaseAscii(c.name)) << "lower-cased in place";
    }
}

TEST(PatternListTest, NamesMatchOnePatternOfTheListInLowerCase)
{
    struct Case {
        const char* patterns;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.md*;*.xl*;*.wk*;*.db*;*.do*", "report.doc", true},
        {"*.md*;*.xl*;*.wk*;*.db*;*.do*", "Sales.XLS", true},
        {"*.md*;*.xl*;*.wk*;*.db*;*.do*", "notes.mdb", true},
        {"*.md*;*.xl*;*.wk*;*.db*;*.do*", "report.txt", false},
        {"*.*", "README", true},
        {"*.txt;*.*", ".profile", true},
        {"*", "README", true},
        {"*.DOC", "letter.doc", true},
        {"a.txt; b.txt", "b.txt", false},   // pieces are not trimmed
        {"a.txt; b.txt", " b.txt", true},
        {"[A-C]*.txt", "b1.txt", true},     // the list is lower-cased too
    };
    // The PatternList object and the free MatchesPattern are checked on the same case, so they
    // must agree on every row.
    for (const Case& c : cases) {
        EXPECT_EQ(PatternList(c.patterns).Matches(c.name), c.matches) << c.patterns << " / " << c.name;
        std::string name = c.name, list = c.patterns;
        EXPECT_EQ(MatchesPattern(name, list), c.matches);
    }
    // An unclosed bracket in any piece of the list, or a reversed range, throws InvalidPattern
    // when the list is built.
    EXPECT_THROW(PatternList("*.txt;[abc"), InvalidPattern);
    EXPECT_THROW(PatternList("[z-a]*"), InvalidPattern);
}

TEST(TrimAtNullTest, CutsAtTheFirstNul)
{
    // The length 14 keeps the embedded NULs in the string. TrimAtNull must stop at the first one,
    // and a string without a NUL comes back whole.
    std::string field("name.txt\0rest\0", 14);
    EXPECT_EQ(TrimAtNull(field), "name.txt");
    std::string plain = "plain";
    EXPECT_EQ(TrimAtNull(plain), "plain");
}

class FileWalkTree : public ::testing::Test {
protected:
    tqxtest::TempFolder temp;
    // root ends in a slash, so the relative paths from Walk have no leading slash.
    std::string root = temp.path() + "A/";

    void SetUp() override
    {
        temp.write("A/a.txt", "1");
        temp.write("A/B/b.txt", "22");
        temp.write("A/C/c.txt", "333");
        temp.write("A/B/D/d.txt", "4444");
    }
};

TEST_F(FileWalkTree, WalksBreadthFirstAndOnlyTheTopFolderWithoutSubFolders)
{
    // With subfolders, a.txt from the top folder comes first and d.txt, two levels down, comes
    // last. Without subfolders only a.txt is taken.
    std::vector<std::string> order = Walk(root, "*.*", true, root);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front(), "a.txt");
    EXPECT_EQ(order.back(), "B/D/d.txt") << "D lies two levels down, so it comes after B and C";
    EXPECT_EQ(Walk(root, "*.*", false, root), std::vector<std::string>{"a.txt"});
}

TEST_F(FileWalkTree, PatternsCompareWithoutCaseWhileNamesStayExact)
{
    temp.write("A/Mixed/REPORT.Doc", "x");
    temp.write("A/Mixed/report.doc", "xy");
    PatternList list("*.DOC");
    FileWalker walker(list, true, [] {});
    std::vector<WalkedFile> files;
    walker.ScanFolderTree(root, [&](const WalkedFile& file) { files.push_back(file); }, kIgnoreUnreadable);
    // The order within a folder follows the listing, so the files are sorted by name before
    // indexing. In byte order "REPORT.Doc" comes before "report.doc", which is why their lengths
    // are 1 and 2.
    std::sort(files.begin(), files.end(), [](const WalkedFile& a, const WalkedFile& b) { return a.name < b.name; });
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path(), root + "Mixed/REPORT.Doc");
    EXPECT_EQ(files[0].length, 1);
    EXPECT_EQ(files[1].path(), root + "Mixed/report.doc");
    EXPECT_EQ(files[1].length, 2);
}

TEST_F(FileWalkTree, CountCoversTheWholeTreeAndSkipsExcludedAndUnmatchedFiles)
{
    temp.write("A/B/log.dat", "excluded");
    temp.write("A/C/README", "no dot");
    temp.write("A/C/notes.md", "unmatched");
    PatternList list("*.txt;readme");
    FileWalker walker(list, true, [] {});
    // "*.txt;readme" takes a.txt, b.txt, c.txt and d.txt, plus README through lower-casing: 5
    // files of 1+2+3+4+6 bytes. log.dat is excluded and notes.md is unmatched. The 3 folders are
    // B, C and D.
    FileCount count = walker.CountFiles(root);
    EXPECT_EQ(count.files, 5);
    EXPECT_EQ(count.bytes, 1 + 2 + 3 + 4 + 6);
    EXPECT_EQ(count.folders, 3);
}

TEST_F(FileWalkTree, SpecialFilesAndLinksToFoldersAreNeverTakenAndLoopsEnd)
{
    // A pipe, a socket and a link to a folder all carry matching names, yet none may be taken. A
    // link to a file is taken and a dangling link is not. B/loop points back at A and must not
    // make the walk run forever.
    ASSERT_EQ(mkfifo((root + "pipe.txt").c_str(), 0600), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = root + "s.txt";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_directory_symlink(root, root + "B/loop");          // a link back up
    std::filesystem::create_directory_symlink(temp.path(), root + "up.txt");   // a link to a folder
    std::filesystem::create_symlink(root + "C/c.txt", root + "Linked.txt");    // a link to a file
    std::filesystem::create_symlink(root + "gone.txt", root + "dangling.txt");

    // "*" matches every name, so anything missing from the result was refused for its kind, not
    // for its name.
    std::vector<std::string> order = Walk(root, "*", true, root);
    close(sock);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"B/D/d.txt", "B/b.txt", "C/c.txt", "Linked.txt", "a.txt"}));
}

TEST_F(FileWalkTree, TicksForEveryEntryAndEveryQueuedFolder)
{
    PatternList list("*.*");
    int ticks = 0;
    // Counts every tick. The walk must tick once per listed entry and once per queued folder, and
    // the start folder is not among them.
    FileWalker walker(list, true, [&] { ++ticks; });
    walker.ScanFolderTree(root, [](const WalkedFile&) {}, kIgnoreUnreadable);
    // Entries: A has a.txt, B, C; B has b.txt, D; C has c.txt; D has d.txt = 7, plus B, C, D.
    EXPECT_EQ(ticks, 7 + 3);
}

TEST_F(FileWalkTree, NamesOfOneFileInAFolderKnowHowManyComeBeforeAndAfterThem)
{
    // a.txt gets three more names in the same folder: a symlink, a hard link and a link to that
    // link. untaken.md fails the pattern, elsewhere.txt lies in B, and c-link.txt points at
    // another file.
    std::filesystem::create_symlink("a.txt", root + "link.txt");
    std::filesystem::create_hard_link(root + "a.txt", root + "hard.txt");
    std::filesystem::create_symlink("link.txt", root + "chain.txt");
    std::filesystem::create_symlink("a.txt", root + "untaken.md");       // not a name the walk takes
    std::filesystem::create_symlink("../a.txt", root + "B/elsewhere.txt");  // a name in another folder
    std::filesystem::create_symlink("C/c.txt", root + "c-link.txt");

    PatternList list("*.txt");
    FileWalker walker(list, true, [] {});
    std::vector<WalkedFile> files;
    walker.ScanFolderTree(root, [&](const WalkedFile& file) { files.push_back(file); }, kIgnoreUnreadable);
    // Nine files: the four names of a.txt, c-link.txt, elsewhere.txt, b.txt, c.txt and d.txt.
    ASSERT_EQ(files.size(), 9u);
    struct stat a {};
    ASSERT_EQ(stat((root + "a.txt").c_str(), &a), 0);
    // stat follows symlinks, so this device and inode pair is also the identity of link.txt,
    // chain.txt and elsewhere.txt.
    const FileIdentity aIdentity{a.st_dev, a.st_ino};
    // Walk order within the top folder follows the listing, so the expected counts follow it too.
    int namesOfA = 0;
    for (const WalkedFile& file : files) {
        const bool top = file.folder == root;
        const bool isA = top && (file.name == "a.txt" || file.name == "link.txt" || file.name == "hard.txt" ||
                                 file.name == "chain.txt");
        EXPECT_EQ(file.identity == aIdentity, isA || file.name == "elsewhere.txt") << file.name;
        // The k-th name of a.txt met in the top folder has k earlier names and 3-k later ones; the
        // second, for example, has 1 and 2. elsewhere.txt shares the identity but counts 0 and 0,
        // because only names in the same folder count.
        EXPECT_EQ(file.earlierNames, isA ? namesOfA : 0) << file.name;
        EXPECT_EQ(file.laterNames, isA ? 3 - namesOfA : 0) << file.name;
        namesOfA += isA;
    }
    EXPECT_EQ(namesOfA, 4);
}

TEST(FileWalk, PseudoFileSystemsAreNeverEntered)
{
    PatternList list("*");
    FileWalker walker(list, true, [] {});
    int files = 0;
    // /proc/self/ holds many entries, but "*" still yields zero files: the walk does not enter the
    // pseudo-file system at all.
    walker.ScanFolderTree("/proc/self/", [&](const WalkedFile&) { ++files; }, kIgnoreUnreadable);
    EXPECT_EQ(files, 0);
}

TEST(FileWalk, AMissingStartFolderWalksNothing)
{
    PatternList list("*");
    FileWalker walker(list, true, [] {});
    int files = 0;
    std::vector<std::string> unreadable;
    // A missing start folder is reported once, as a folder, with the reason followed by the
    // system's error text. CountFiles on it gives zero files.
    walker.ScanFolderTree(
        "/nonexistent/folder/", [&](const WalkedFile&) { ++files; },
        [&](const std::string& folder, const std::string& reason, bool isFolder) {
            EXPECT_TRUE(isFolder);
            unreadable.push_back(folder + " " + reason);
        });
    EXPECT_EQ(files, 0);
    EXPECT_EQ(unreadable, std::vector<std::string>{"/nonexistent/folder/ cannot list the folder: No such file or directory"});
    EXPECT_EQ(walker.CountFiles("/nonexistent/folder/").files, 0);
}

TEST_F(FileWalkTree, AFolderWhoseMediumIsPutBackIsTriedAgainAndAnyOtherIsRecorded)
{
    PatternList list("*.*");
    const std::string late = root + "Late/";
    int retries = 0;
    // The first open of Late/ fails; the medium is "put back" before the walk tries again.
    std::filesystem::remove_all(late);
    // The walker passes this callback the folder and the errno of a failed open; returning true
    // makes it try again. The callback recreates Late/ just before agreeing.
    auto putBack = [&](const std::string& folder, int error) {
        // The retries++ > 0 test agrees only the first time, so a second failure is not retried
        // again.
        if (folder != late || error != ENOENT || retries++ > 0)
            return false;
        temp.write("A/Late/late.txt", "x");
        return true;
    };
    FileWalker walker(list, true, [] {}, putBack);
    std::vector<std::string> seen, unreadable;
    walker.ScanFolderTree(
        late, [&](const WalkedFile& file) { seen.push_back(file.path()); },
        [&](const std::string& path, const std::string&, bool) { unreadable.push_back(path); });
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(seen, std::vector<std::string>{late + "late.txt"});
    EXPECT_TRUE(unreadable.empty());

    // When the callback refuses, the missing Gone/ is reported through the unreadable callback
    // instead.
    FileWalker refusing(list, true, [] {}, [](const std::string&, int) { return false; });
    refusing.ScanFolderTree(
        root + "Gone/", [&](const WalkedFile&) {},
        [&](const std::string& path, const std::string&, bool) { unreadable.push_back(path); });
    EXPECT_EQ(unreadable, std::vector<std::string>{root + "Gone/"});
}

TEST_F(FileWalkTree, OnlyAMissingMediumOrAVanishedStartVolumeCountsAsAMediumGone)
{
    struct stat info {};
    ASSERT_EQ(stat(root.c_str(), &info), 0);
    const std::string gone = root + "no-such-folder/";
    struct Case {
        int error;
        const std::string& start;
        bool mediumGone;
    };
    // ENOMEDIUM counts as gone even on the existing root. EACCES, ELOOP, and ENOENT on a missing
    // folder never count. EIO counts only when the start folder is gone; ENODEV and ENXIO are
    // tried only there.
    const Case cases[] = {
        {ENOMEDIUM, root, true}, {EACCES, root, false}, {ENOENT, gone, false}, {EIO, root, false},
        {EIO, gone, true},       {ENODEV, gone, true},  {ENXIO, gone, true},   {ELOOP, gone, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediumGone(c.error, c.start, info.st_dev), c.mediumGone) << c.error << " " << c.start;
    // Passing a device number one higher than the one recorded makes root's current device differ,
    // so EIO on an existing root now counts.
    EXPECT_TRUE(MediumGone(EIO, root, info.st_dev + 1)) << "the mount point holds another volume now";
}

} // namespace
