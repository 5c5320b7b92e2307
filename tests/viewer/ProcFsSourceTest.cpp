/*
 * Tests ProcFsSource against fake proc folders and, in one test, the running system. It covers
 * listing processes and reading modules, heaps and threads from maps and task folders. It also
 * covers reading a process record from stat and status, and the empty answers given for ended or
 * unreadable processes.
 */
#include "viewer/platform/linux/ProcFsSource.h"

#include "tests/support/TempFolder.h"
#include "tests/viewer/FakeProc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

namespace tasklens {
namespace {

using test::FakeProcess;
using test::TypicalProcess;
using test::WriteFakeProcess;

class ProcFsSourceTest : public ::testing::Test {
protected:
    tqxtest::TempFolder m_proc;
    // Declared after m_proc, so the temporary folder exists when the source is built on its path.
    ProcFsSource m_source {m_proc.path()};
};

TEST_F(ProcFsSourceTest, ListsProcessesByIdentifierWithExecutableOrTaskName)
{
    WriteFakeProcess(m_proc.path(), TypicalProcess(300, "/usr/bin/Editor", 1, 1));
    FakeProcess kernel;
    kernel.pid = 2;
    kernel.comm = "kthreadd";
    WriteFakeProcess(m_proc.path(), kernel);
    WriteFakeProcess(m_proc.path(), TypicalProcess(40, "/usr/sbin/daemon", 1, 1));
    // Non-numeric entries such as self and meminfo are not processes and must be skipped.
    m_proc.write("self/stat", "not a process folder");
    m_proc.write("meminfo", "MemTotal: 1 kB\n");

    const std::vector<ProcessEntry> processes = m_source.ListProcesses();
    ASSERT_EQ(processes.size(), 3u);
    // Order is numeric by pid: 2, 40, then 300, though the folders were written in another order.
    EXPECT_EQ(processes[0].pid, 2u);
    // A process with no exe link is named by its comm.
    EXPECT_EQ(processes[0].exeFile, "kthreadd");
    EXPECT_EQ(processes[1].pid, 40u);
    EXPECT_EQ(processes[1].exeFile, "/usr/sbin/daemon");
    EXPECT_EQ(processes[2].exeFile, "/usr/bin/Editor");
}

TEST_F(ProcFsSourceTest, ReadsModulesHeapsAndThreads)
{
    FakeProcess process = TypicalProcess(500, "/usr/bin/prog", 3, 2);
    // The thread list is replaced, main thread 500 included, to check priorities and nice values
    // other than the defaults.
    process.threads = {{500, 20, 0}, {507, 39, 19}, {509, -2, -5}};
    WriteFakeProcess(m_proc.path(), process);

    const auto memory = m_source.ReadMemoryMap(500);
    ASSERT_TRUE(memory);
    // The executable and three libraries, one module each although each maps as several pieces.
    ASSERT_EQ(memory->modules.size(), 4u);
    EXPECT_EQ(memory->modules[0].path, "/usr/bin/prog");
    // 0x5000 covers the executable's two pieces, from base to +0x2000 and +0x2000 to +0x5000.
    EXPECT_EQ(memory->modules[0].size, 0x5000u);
    EXPECT_EQ(memory->modules[1].name, "libfake0.so.1");
    EXPECT_EQ(memory->modules[1].size, 0x6000u) << "the span of the file's mappings";
    ASSERT_EQ(memory->heaps.size(), 1u);
    // The heap mapping runs from +0x10000 to +0x31000, so 0x21000 bytes.
    EXPECT_EQ(memory->heaps[0].size, 0x21000);

    const std::vector<ThreadRecord> threads = m_source.ReadThreads(500);
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_EQ(threads[1].tid, 507u);
    EXPECT_EQ(threads[1].ownerPid, 500u);
    // The stat's priority and nice fields come back as basePriority and priorityChange.
    EXPECT_EQ(threads[1].basePriority, 39);
    EXPECT_EQ(threads[1].priorityChange, 19);
    EXPECT_EQ(threads[2].basePriority, -2);
    EXPECT_EQ(threads[2].priorityChange, -5);
}

TEST_F(ProcFsSourceTest, DetailsComeFromStatStatusAndTheHeap)
{
    FakeProcess process = TypicalProcess(610, "/usr/bin/prog", 1, 4);
    process.ppid = 77;
    process.nice = -3;
    process.flags = 1077936384;
    WriteFakeProcess(m_proc.path(), process);
    const auto details = m_source.ReadDetails(610);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->threadCount, 4u);
    EXPECT_EQ(details->flags, 1077936384u);
    EXPECT_EQ(details->nice, -3);
    // The default heap is the start of the [heap] mapping, the third one TypicalProcess adds.
    EXPECT_EQ(details->defaultHeap, process.mappings[2].start);
    EXPECT_EQ(details->parentPid, 77u);
    EXPECT_EQ(details->pid, 610u);
}

TEST_F(ProcFsSourceTest, AnEndedOrUnreadableProcessGivesEmptyAnswers)
{
    FakeProcess hidden = TypicalProcess(700, "/usr/bin/other", 2, 1);
    hidden.mapsReadable = false;
    WriteFakeProcess(m_proc.path(), hidden);
    // Without maps there is no memory map, yet the single thread is still read.
    EXPECT_FALSE(m_source.ReadMemoryMap(700));
    EXPECT_EQ(m_source.ReadThreads(700).size(), 1u);

    EXPECT_FALSE(m_source.ReadMemoryMap(999));
    EXPECT_TRUE(m_source.ReadThreads(999).empty());
    EXPECT_FALSE(m_source.ReadDetails(999));

    // A stat cut off before the closing parenthesis of the name cannot be parsed.
    m_proc.write("701/stat", "701 (trunc");
    EXPECT_FALSE(m_source.ReadDetails(701));
}

// The live system moves while it is read; only what holds at every moment is checked.
TEST(ProcFsSourceLive, PidsAreUniqueAndThreadsBelongToTheirProcess)
{
    ProcFsSource source;
    const std::vector<ProcessEntry> processes = source.ListProcesses();
    ASSERT_FALSE(processes.empty());
    std::set<std::uint32_t> pids;
    bool foundSelf = false;
    for (const ProcessEntry& process : processes) {
        EXPECT_TRUE(pids.insert(process.pid).second) << process.pid;
        EXPECT_FALSE(process.exeFile.empty()) << process.pid;
        foundSelf = foundSelf || process.pid == static_cast<std::uint32_t>(::getpid());
        for (const ThreadRecord& thread : source.ReadThreads(process.pid))
            EXPECT_EQ(thread.ownerPid, process.pid);
    }
    EXPECT_TRUE(foundSelf);
    const auto own = source.ReadMemoryMap(static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(own);
    ASSERT_FALSE(own->modules.empty());
    // The first module of the test's own process is its executable, as named by the kernel's exe
    // link.
    EXPECT_EQ(own->modules.front().path, std::filesystem::read_symlink("/proc/self/exe").string());
}

} // namespace
} // namespace tasklens
