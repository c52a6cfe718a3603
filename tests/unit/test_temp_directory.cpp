// FindTempDirectory: which text of the temporary directory the DLL makes its files in, and
// when it refuses one.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "fake_platform/fake_platform.h"
#include "temp_files/temp_directory.h"

namespace {

using fake::Op;
using temp_files::TempDirectoryStatus;

using fake::kUnspellableTempBestFit;
using fake::kUnspellableTempDirectory;
using fake::TempDirectoryOfLength;

struct Case {
  const char* name;
  std::string ansi;                    // what GetTempDirectory gives
  std::optional<std::u16string> wide;  // what GetWideTempDirectory gives (else ansi widened)
  // The wide directory's short form; none: no folder is there (which matters only to a
  // wide directory).
  std::optional<std::u16string> shortForm;
  TempDirectoryStatus status;
  std::string directory;
};

TEST(TempDirectory, TakesTheExactSpellingOrTheShortFormAndRefusesWhatCannotBeUsed) {
  const std::string cp1252 = "C:\\Documents and Settings\\M\xFCller\\Local Settings\\Temp\\";
  const std::u16string longPolish =
      u"C:\\" + std::u16string(230, u't') + u"\\\u0141ukasz\\Temp\\";  // 246 characters
  const std::u16string shortOf247 = fake::Widen(TempDirectoryOfLength(247));
  const Case cases[] = {
      {"plain", "C:\\Temp\\", std::nullopt, std::nullopt, TempDirectoryStatus::Usable,
       "C:\\Temp\\"},
      {"blanks and cp1252 letters", cp1252, std::nullopt, std::nullopt, TempDirectoryStatus::Usable,
       cp1252},
      {"246 characters", TempDirectoryOfLength(246), std::nullopt, std::nullopt,
       TempDirectoryStatus::Usable, TempDirectoryOfLength(246)},
      {"247 characters", TempDirectoryOfLength(247), std::nullopt, std::nullopt,
       TempDirectoryStatus::TooLong, TempDirectoryOfLength(247)},
      {"259 characters", TempDirectoryOfLength(259), std::nullopt, std::nullopt,
       TempDirectoryStatus::TooLong, TempDirectoryOfLength(259)},
      {"260 characters: too long for the buffer", TempDirectoryOfLength(260), std::nullopt,
       std::nullopt, TempDirectoryStatus::Missing, ""},
      {"outside the code page: its short form", kUnspellableTempBestFit, kUnspellableTempDirectory,
       fake::Widen(fake::kUnspellableTempShortForm), TempDirectoryStatus::Usable,
       fake::kUnspellableTempShortForm},
      {"outside the code page, no short names on the volume", kUnspellableTempBestFit,
       kUnspellableTempDirectory, kUnspellableTempDirectory, TempDirectoryStatus::Missing, ""},
      {"outside the code page, no such folder", kUnspellableTempBestFit, kUnspellableTempDirectory,
       std::nullopt, TempDirectoryStatus::Missing, ""},
      {"outside the code page, a short form of 247 characters", "C:\\?", longPolish, shortOf247,
       TempDirectoryStatus::TooLong, TempDirectoryOfLength(247)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World world;
    world.tempDirectory = c.ansi;
    world.wideTempDirectory = c.wide;
    const std::u16string wide = c.wide.value_or(fake::Widen(c.ansi));
    if (c.shortForm) world.shortPaths[wide] = *c.shortForm;
    world.tempDirectoryExists = c.shortForm.has_value() || !c.wide;
    char directory[platform::kTempDirectoryCapacity];
    std::memset(directory, '#', sizeof directory);

    EXPECT_EQ(temp_files::FindTempDirectory(directory), c.status);
    EXPECT_EQ(std::string(directory, strnlen(directory, sizeof directory)), c.directory);
    // GetTempPathA's best-fit text is never taken for a directory the code page cannot spell.
    const bool exact = !c.wide.has_value();
    EXPECT_EQ(world.CountOf(Op::GetTempDirectory) == 1, exact && wide.size() < 260);
    EXPECT_EQ(world.Held(), "");
  }
}

// With any one call failing, the result is Missing with the empty text, or the directory
// itself: never another folder.
TEST(TempDirectory, AFailedCallNeverGivesAnotherFolder) {
  for (bool polish : {false, true}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(polish ? "outside the code page" : "plain") + ", failing call " +
                   std::to_string(k));
      fake::World world;
      if (polish) world.SetUnspellableTempDirectory(true);
      world.failFailableCall = k;
      char directory[platform::kTempDirectoryCapacity];
      const TempDirectoryStatus status = temp_files::FindTempDirectory(directory);
      const std::string expected = polish ? fake::kUnspellableTempShortForm : "C:\\Temp\\";
      if (status == TempDirectoryStatus::Usable) {
        EXPECT_EQ(directory, expected);
      } else {
        EXPECT_EQ(status, TempDirectoryStatus::Missing);
        EXPECT_STREQ(directory, "");
      }
      if (!world.injectedFailure) {
        EXPECT_EQ(status, TempDirectoryStatus::Usable);
        break;
      }
    }
  }
}

}  // namespace
