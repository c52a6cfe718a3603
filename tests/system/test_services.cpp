// vxGetColorDef and GetBaseVexilonFontNumberForMicroStation under Wine; the font base from
// a vexilon.ini in the prefix's Windows directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "VexilonDll.h"
#include "support.h"

namespace {

using systemtest::LoadedDll;

TEST(ColorTable, ThroughTheExport) {
  LoadedDll dll;
  auto getColors = dll.Export<PFN_vxGetColorDef>("vxGetColorDef");
  ASSERT_NE(getColors, nullptr);
  EXPECT_EQ(getColors(nullptr), 17);

  unsigned char buffer[VX_COLOR_BUFFER_SIZE + 1];
  std::memset(buffer, 0xA5, sizeof buffer);
  EXPECT_EQ(getColors(buffer), 17);
  const unsigned char white[] = {255, 255, 255};
  const unsigned char blue[] = {50, 20, 225};
  EXPECT_EQ(std::memcmp(buffer + 6, white, 3), 0);
  EXPECT_EQ(std::memcmp(buffer + 12, blue, 3), 0);
  EXPECT_EQ(buffer[VX_COLOR_BUFFER_SIZE], 0xA5);
}

class FontBase : public testing::Test {
 protected:
  void SetUp() override {
    fontBase = dll.Export<PFN_GetBaseVexilonFontNumberForMicroStation>(
        "GetBaseVexilonFontNumberForMicroStation");
    ASSERT_NE(fontBase, nullptr);
  }
  LoadedDll dll;
  systemtest::SettingsFile settings;
  PFN_GetBaseVexilonFontNumberForMicroStation fontBase = nullptr;
};

TEST_F(FontBase, Is160WithoutTheFileOrTheKey) {
  EXPECT_EQ(fontBase(), 160);
  ASSERT_TRUE(
      settings.Write("[MicroStation Translation]\r\nFont Size=12\r\n"
                     "[Other]\r\nFont Base=7\r\n"));
  EXPECT_EQ(fontBase(), 160);
}

TEST_F(FontBase, FollowsTheFileFromCallToCall) {
  ASSERT_TRUE(settings.Write("[MicroStation Translation]\r\nFont Base=12pt\r\n"));
  EXPECT_EQ(fontBase(), 12);
  ASSERT_TRUE(settings.Write("[MicroStation Translation]\r\nFont Base=-5\r\n"));
  EXPECT_EQ(fontBase(), -5);
  settings.Remove();
  EXPECT_EQ(fontBase(), 160);
}

}  // namespace
