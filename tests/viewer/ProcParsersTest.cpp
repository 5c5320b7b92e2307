/*
 * Checks the /proc text parsers. ParseMaps turns maps text into MapsLine records, and
 * MemoryMapFromMaps groups those records into modules and heaps. ParseStat and ParseStatusThreads
 * read stat and status text. Every test feeds literal text or records, so nothing under the real
 * /proc is read.
 */
#include "viewer/platform/ProcParsers.h"

#include <gtest/gtest.h>

namespace tasklens {
namespace {

TEST(ProcParsers, MapsLinesKeepPathsWithBlanksAndSkipGarbage)
{
    // The lines are a path with a blank, the heap, an anonymous mapping with only a trailing
    // blank, free text, a range whose end lies below its start, a deleted file, and a last line
    // cut off with no newline.
    const std::string maps = "55d0c0a00000-55d0c0a02000 r--p 00000000 08:01 1311 /usr/bin/my tool\n"
                             "55d0c1a00000-55d0c1a21000 rw-p 00000000 00:00 0                          [heap]\n"
                             "7f0000000000-7f0000001000 rw-p 00000000 00:00 0 \n"
                             "this is not a maps line\n"
                             "7f0000002000-7f0000001000 r--p 00000000 08:01 77 /backwards\n"
                             "7f1000000000-7f1000004000 r-xp 00001000 08:01 4242 /usr/lib/libc.so.6 (deleted)\n"
                             "7f2000000000-7f20000";
    const std::vector<MapsLine> lines = ParseMaps(maps);
    // The free text, the backwards range and the cut-off line are dropped, which leaves the first,
    // second, third and sixth lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].start, 0x55d0c0a00000ULL);
    EXPECT_EQ(lines[0].end, 0x55d0c0a02000ULL);
    EXPECT_EQ(lines[0].inode, 1311u);
    EXPECT_EQ(lines[0].path, "/usr/bin/my tool");
    EXPECT_EQ(lines[1].path, "[heap]");
    // The anonymous mapping keeps an empty path, so its trailing blank is not taken as a name.
    EXPECT_EQ(lines[2].path, "");
    EXPECT_EQ(lines[3].path, "/usr/lib/libc.so.6 (deleted)");
}

TEST(ProcParsers, MappingsOfOneFileMakeOneModuleWithTheExecutableFirst)
{
    // The records are two liba.so pieces around an anonymous gap, libb at a low address, the
    // program, the heap, the stack, and a file with the same inode on device 08:02.
    const std::vector<MapsLine> lines = {
        {0x7f0000000000, 0x7f0000001000, "08:01", 50, "/usr/lib/liba.so"},
        {0x7f0000001000, 0x7f0000003000, "00:00", 0, ""},
        {0x7f0000003000, 0x7f0000008000, "08:01", 50, "/usr/lib/liba.so"},
        {0x400000, 0x401000, "08:01", 60, "/usr/lib/libb.so"},
        {0x7f5000000000, 0x7f5000002000, "08:01", 70, "/usr/bin/prog"},
        {0x10000000, 0x10021000, "00:00", 0, "[heap]"},
        {0x7ffd00000000, 0x7ffd00021000, "00:00", 0, "[stack]"},
        // The same inode on another device is another file.
        {0x7f6000000000, 0x7f6000001000, "08:02", 50, "/mnt/liba.so"},
    };
    const MemoryMap memory = MemoryMapFromMaps(lines, 321, "/usr/bin/prog");
    // The result is four modules: the executable first, then libb, liba and /mnt/liba.so, here in
    // rising start address; the gap and the stack give no module.
    ASSERT_EQ(memory.modules.size(), 4u);
    EXPECT_EQ(memory.modules[0].path, "/usr/bin/prog");
    EXPECT_EQ(memory.modules[1].path, "/usr/lib/libb.so");
    EXPECT_EQ(memory.modules[2].path, "/usr/lib/liba.so");
    EXPECT_EQ(memory.modules[2].name, "liba.so");
    // The module identifier is the inode, 50, shared by both liba.so mappings.
    EXPECT_EQ(memory.modules[2].moduleId, 50u);
    EXPECT_EQ(memory.modules[2].baseAddress, 0x7f0000000000ULL);
    // The size runs from the first piece's start 0x7f0000000000 to the last piece's end
    // 0x7f0000008000, gap included, which gives 0x8000.
    EXPECT_EQ(memory.modules[2].size, 0x8000u);
    EXPECT_EQ(memory.modules[2].handle, 0x7f0000000000ULL);
    EXPECT_EQ(memory.modules[2].pid, 321u);
    EXPECT_EQ(memory.modules[3].path, "/mnt/liba.so");
    // Only [heap] becomes a heap: its id is its start address, its size is 0x21000 bytes, and its
    // blocks are not counted.
    ASSERT_EQ(memory.heaps.size(), 1u);
    EXPECT_EQ(memory.heaps[0].heapId, 0x10000000u);
    EXPECT_EQ(memory.heaps[0].size, 0x21000);
    EXPECT_EQ(memory.heaps[0].blockCount, 0u);
}

TEST(ProcParsers, StatFindsFieldsAfterANameWithParenthesesAndBlanks)
{
    // The command name holds parentheses and a blank, so the fields must be found after the last
    // closing parenthesis.
    const auto stat = ParseStat("4711 (we(ird) (name) S 1 4711 4711 0 -1 4194560 120 0 0 0 5 3 0 0 -2 -5 7 0 99 0 0\n");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->pid, 4711u);
    EXPECT_EQ(stat->comm, "we(ird) (name");
    EXPECT_EQ(stat->ppid, 1u);
    EXPECT_EQ(stat->flags, 4194560u);
    // After the name, priority is the 16th field (-2), nice the 17th (-5) and the thread count the
    // 18th (7).
    EXPECT_EQ(stat->priority, -2);
    EXPECT_EQ(stat->nice, -5);
    EXPECT_EQ(stat->threadCount, 7u);
}

TEST(ProcParsers, StatRefusesTruncatedAndGarbageText)
{
    // The refused texts are empty text, text with no parentheses, too few fields, a parent id that
    // is not a number, and a pid that is not a number.
    for (const char* text : {"", "garbage", "12 (x) S 1 2 3", "12 (x) S one 2 3 0 -1 4 0 0 0 0 0 0 0 0 20 0 1 0", "x (y) S 1 2 3 0 -1 4 0 0 0 0 0 0 0 0 20 0 1 0"})
        EXPECT_FALSE(ParseStat(text)) << text;
}

TEST(ProcParsers, StatusThreads)
{
    // Only the Threads: line is read; a missing line or a value that is not a number gives no
    // value.
    EXPECT_EQ(ParseStatusThreads("Name:\tx\nThreads:\t12\nVmRSS:\t1 kB\n"), 12u);
    EXPECT_FALSE(ParseStatusThreads("Name:\tx\n"));
    EXPECT_FALSE(ParseStatusThreads("Threads:\tmany\n"));
}

} // namespace
} // namespace tasklens
