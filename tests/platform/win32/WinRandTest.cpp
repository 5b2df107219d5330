#include "platform/win32/WinRand.h"

#include <gtest/gtest.h>

namespace {

TEST(WinRand, SequenceOfTheWindowsRuntime)
{
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), 41);
    EXPECT_EQ(CrtRand(), 18467);
    EXPECT_EQ(CrtRand(), 6334);
    CrtSrand(0);
    EXPECT_EQ(CrtRand(), 38);
    // The state wraps at 32 bits and keeps all of them, not only the 15 returned.
    CrtSrand(0xFFFFFFFFu);
    EXPECT_EQ(CrtRand(), 35);
    EXPECT_EQ(CrtRand(), 29739);
    EXPECT_EQ(CrtRand(), 3374);
}

} // namespace
