#include "audit/scan/DetectionPool.h"

#include <gtest/gtest.h>

#include <string>

using namespace quernal;

namespace {

std::string TailOfNextLook(InFlightFile& file)
{
    return file.Await().tail;
}

// The page shows one tail a look: the first block's, then the first one after each look, so a
// long file's tail moves on while the worker copies a tail only once between looks.
TEST(InFlightFile, KeepsTheFirstTailAfterEachLook)
{
    InFlightFile file(FileToDetect{"/f/", "a.bin", 10, FileLocation{-1, "a.bin"}, 0});
    file.ShowTail("first");
    file.ShowTail("second");
    EXPECT_EQ(TailOfNextLook(file), "first");
    EXPECT_EQ(TailOfNextLook(file), "");   // no block since: nothing new to show
    file.ShowTail("third");
    file.ShowTail("fourth");
    EXPECT_EQ(TailOfNextLook(file), "third");
    file.Finish({});
    const InFlightFile::News last = file.Await();
    EXPECT_TRUE(last.done);
    EXPECT_EQ(last.tail, "");
}

} // namespace
