/*
 * Checks NtProcessLines over fake proc folders. Each process with a readable memory map yields its
 * executable path followed by its libraries indented eight spaces. Processes without maps or
 * without an executable are left out.
 */
#include "viewer/core/NtProcessList.h"
#include "viewer/platform/linux/ProcFsSource.h"

#include "tests/support/TempFolder.h"
#include "tests/viewer/FakeProc.h"

#include <gtest/gtest.h>

namespace tasklens {
namespace {

using test::FakeProcess;
using test::TypicalProcess;
using test::WriteFakeProcess;

TEST(NtProcessList, ProcessLinesAndIndentedModuleLines)
{
    tqxtest::TempFolder proc;
    WriteFakeProcess(proc.path(), TypicalProcess(10, "/usr/bin/big", 3, 1));
    WriteFakeProcess(proc.path(), TypicalProcess(20, "/usr/bin/small", 1, 1));
    FakeProcess hidden = TypicalProcess(30, "/usr/bin/theirs", 2, 1);
    hidden.mapsReadable = false;
    WriteFakeProcess(proc.path(), hidden);
    FakeProcess kernel;
    kernel.pid = 40;
    kernel.comm = "kworker/0:1";
    // A kernel-style process: no exe link and no mappings.
    WriteFakeProcess(proc.path(), kernel);

    ProcFsSource source(proc.path());
    const NtProcessList list = NtProcessLines(source);
    const std::vector<std::string> expected = {
        "/usr/bin/big",
        "        /usr/lib/libfake0.so.1",
        "        /usr/lib/libfake1.so.1",
        "        /usr/lib/libfake2.so.1",
        "/usr/bin/small",
        "        /usr/lib/libfake0.so.1",
    };
    EXPECT_EQ(list.lines, expected);
    // Only big and small are counted; the hidden and kernel processes produce no lines.
    EXPECT_EQ(list.processCount, 2u);
}

TEST(NtProcessList, AtMostTwoHundredModulesPerProcess)
{
    tqxtest::TempFolder proc;
    WriteFakeProcess(proc.path(), TypicalProcess(10, "/usr/bin/huge", 250, 1));
    ProcFsSource source(proc.path());
    const NtProcessList list = NtProcessLines(source);
    // The executable line counts toward the limit: it plus libfake0 to libfake198 fill it, so
    // libfake199 onward is dropped.
    ASSERT_EQ(list.lines.size(), kNtModuleLimit);
    EXPECT_EQ(list.lines.front(), "/usr/bin/huge");
    EXPECT_EQ(list.lines.back(), "        /usr/lib/libfake198.so.1");
}

TEST(NtProcessList, TheExecutableMetAgainEndsTheProcessModules)
{
    tqxtest::TempFolder proc;
    FakeProcess process = TypicalProcess(10, "/usr/bin/replaced", 2, 1);
    // The executable replaced on disk while running: the same path maps another file.
    process.mappings.push_back({0x7f5000000000, 0x7f5000001000, 123456, "/usr/bin/replaced"});
    process.mappings.push_back({0x7f6000000000, 0x7f6000001000, 123457, "/usr/lib/after.so"});
    WriteFakeProcess(proc.path(), process);
    ProcFsSource source(proc.path());
    // Listing stops at the second mapping of the executable's path, so after.so never appears.
    const std::vector<std::string> expected = {"/usr/bin/replaced", "        /usr/lib/libfake0.so.1", "        /usr/lib/libfake1.so.1"};
    EXPECT_EQ(NtProcessLines(source).lines, expected);
}

} // namespace
} // namespace tasklens
