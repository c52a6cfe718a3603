// vxGetColorDef and GetBaseVexilonFontNumberForMicroStation, and the font base setting as read.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "services/color_table.h"
#include "services/font_base.h"
#include "fake_platform/fake_platform.h"

namespace {

TEST(ColorTable, HandsOutRedGreenBlueForEveryEntry) {
  const unsigned char expected[VX_COLOR_BUFFER_SIZE] = {
      0,   0, 0,   0,   0, 0,   255, 255, 255, 0,   0,   0,   50,  20, 225, 200, 0,
      200, 0, 0,   0,   0, 193, 128, 255, 255, 0,   255, 255, 128, 0,  0,   255, 255,
      0,   0, 255, 100, 0, 128, 0,   0,   165, 255, 0,   0,   0,   0,  0,   0,   0,
  };
  constexpr unsigned char kGuard = 0xA5;
  unsigned char buffer[VX_COLOR_BUFFER_SIZE + 1];
  std::memset(buffer, kGuard, sizeof buffer);

  EXPECT_EQ(vxGetColorDef(buffer), 17);
  EXPECT_EQ(std::memcmp(buffer, expected, VX_COLOR_BUFFER_SIZE), 0);
  EXPECT_EQ(buffer[VX_COLOR_BUFFER_SIZE], kGuard) << "wrote past the 51 bytes";
}

TEST(ColorTable, ANullBufferGetsTheCountOnly) { EXPECT_EQ(vxGetColorDef(nullptr), 17); }

TEST(ColorTable, EntriesAreHeldRedLow) {
  EXPECT_EQ(services::ColorDefTable[4], 0x00E11432u);   // 50, 20, 225
  EXPECT_EQ(services::ColorDefTable[12], 0x000064FFu);  // 255, 100, 0
}

constexpr char kSettings[] = "vexilon.ini";
constexpr char kSection[] = "MicroStation Translation";
constexpr char kKey[] = "Font Base";

TEST(FontBase, ParsesTheSettingOrFallsBackTo160) {
  struct Case {
    const char* what;
    bool fileExists;
    std::optional<std::string> value;  // none: the key is absent
    int expected;
    const char* read = nullptr;  // the text a profile read gives, when not value itself
  };
  const Case cases[] = {
      {"no settings file", false, std::nullopt, 160},
      {"no key", true, std::nullopt, 160},
      {"an empty value", true, "", 0},
      {"12", true, "12", 12},
      {"-5", true, "-5", -5},
      {"12pt", true, "12pt", 12},
      {"not a number", true, "large", 0},
      {"blanks before", true, "  200", 200, "200"},  // the profile read takes them off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::World world;
    if (c.fileExists) world.SetProfileValue(kSettings, kSection, "Other Key", "7");
    if (c.value) world.SetProfileValue(kSettings, kSection, kKey, *c.value);

    EXPECT_EQ(GetBaseVexilonFontNumberForMicroStation(), c.expected);
    EXPECT_EQ(world.CallsOf(fake::Op::ReadProfileText),
              std::vector<std::string>{"MicroStation Translation|Font Base|160|256|vexilon.ini"});
    // What the doctor shows: the text as read, and the number the export returns.
    const services::FontBaseSetting setting = services::ReadFontBaseSetting();
    EXPECT_EQ(std::string(setting.text), c.read != nullptr ? c.read : c.value.value_or("160"));
    EXPECT_EQ(setting.value, c.expected);
  }
}

TEST(FontBase, IsReadAfreshOnEveryCall) {
  fake::World world;
  world.SetProfileValue(kSettings, kSection, kKey, "100");
  EXPECT_EQ(GetBaseVexilonFontNumberForMicroStation(), 100);
  world.SetProfileValue(kSettings, kSection, kKey, "101");
  EXPECT_EQ(GetBaseVexilonFontNumberForMicroStation(), 101);
  world.profiles.clear();
  EXPECT_EQ(GetBaseVexilonFontNumberForMicroStation(), 160);
}

}  // namespace
