// The ANSI code page this program runs in is the one it was built for
// (VX_CONFORMANCE_CODE_PAGE): Windows' default, or UTF-8, asked for by the program's manifest.
// Otherwise the rows of the code page it was built for would not run at all.
#include <gtest/gtest.h>
#include <windows.h>

TEST(Seam, RunsInTheCodePageItWasBuiltFor) { EXPECT_EQ(GetACP(), VX_CONFORMANCE_CODE_PAGE); }
