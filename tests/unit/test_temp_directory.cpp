// FindTempDirectory: which text of the temporary directory the DLL makes its files in, and
// when it refuses one; and what the two exports that make a temporary file, the
// translation and the clipboard capture, give in each set-up of the temporary directory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/fault_sweep.h"
#include "support/poisoned_request.h"
#include "temp_files/temp_directory.h"
#include "temp_files/temp_file.h"

namespace {

using fake::Op;
using temp_files::TempDirectorySpelling;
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
  TempDirectorySpelling spelling;  // how it was found
};

TEST(TempDirectory, TakesTheExactSpellingOrTheShortFormAndRefusesWhatCannotBeUsed) {
  const std::string cp1252 = "C:\\Documents and Settings\\M\xFCller\\Local Settings\\Temp\\";
  const std::u16string longPolish =
      u"C:\\" + std::u16string(230, u't') + u"\\\u0141ukasz\\Temp\\";  // 246 characters
  const std::u16string shortOf247 = fake::Widen(TempDirectoryOfLength(247));
  using Spelling = TempDirectorySpelling;
  const Case cases[] = {
      {"plain", "C:\\Temp\\", std::nullopt, std::nullopt, TempDirectoryStatus::Usable, "C:\\Temp\\",
       Spelling::Exact},
      {"blanks and cp1252 letters", cp1252, std::nullopt, std::nullopt, TempDirectoryStatus::Usable,
       cp1252, Spelling::Exact},
      {"246 characters", TempDirectoryOfLength(246), std::nullopt, std::nullopt,
       TempDirectoryStatus::Usable, TempDirectoryOfLength(246), Spelling::Exact},
      {"247 characters", TempDirectoryOfLength(247), std::nullopt, std::nullopt,
       TempDirectoryStatus::TooLong, TempDirectoryOfLength(247), Spelling::Exact},
      {"259 characters", TempDirectoryOfLength(259), std::nullopt, std::nullopt,
       TempDirectoryStatus::TooLong, TempDirectoryOfLength(259), Spelling::Exact},
      {"260 characters: too long for the buffer", TempDirectoryOfLength(260), std::nullopt,
       std::nullopt, TempDirectoryStatus::Missing, "", Spelling::NoWideDirectory},
      {"outside the code page: its short form", kUnspellableTempBestFit, kUnspellableTempDirectory,
       fake::Widen(fake::kUnspellableTempShortForm), TempDirectoryStatus::Usable,
       fake::kUnspellableTempShortForm, Spelling::ShortForm},
      {"outside the code page, no short names on the volume", kUnspellableTempBestFit,
       kUnspellableTempDirectory, kUnspellableTempDirectory, TempDirectoryStatus::Missing, "",
       Spelling::None},
      {"outside the code page, no such folder", kUnspellableTempBestFit, kUnspellableTempDirectory,
       std::nullopt, TempDirectoryStatus::Missing, "", Spelling::None},
      {"outside the code page, a short form of 247 characters", "C:\\?", longPolish, shortOf247,
       TempDirectoryStatus::TooLong, TempDirectoryOfLength(247), Spelling::ShortForm},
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

    // Told how, for the doctor: the same answer, and the wide directory it was found from.
    temp_files::TempDirectorySource source;
    char again[platform::kTempDirectoryCapacity];
    EXPECT_EQ(temp_files::FindTempDirectory(again, &source), c.status);
    EXPECT_STREQ(again, c.directory.c_str());
    EXPECT_EQ(source.spelling, c.spelling);
    EXPECT_EQ(std::u16string(source.wide), c.spelling == Spelling::NoWideDirectory ? u"" : wide);
  }
}

// With any one call failing, the result is Missing with the empty text, or the directory
// itself: never another folder.
TEST(TempDirectory, AFailedCallNeverGivesAnotherFolder) {
  for (bool polish : {false, true}) {
    fake::SweepFailableCalls(polish ? "outside the code page" : "plain", [&](fake::World& world) {
      if (polish) world.SetUnspellableTempDirectory(true);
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
      }
    });
  }
}

// What becomes of the temporary file an export asks for.
enum class TempFileFate {
  Made,      // made in the directory; the export goes on with it
  NotAsked,  // none asked for: no directory, or one too long for a temporary file's name
  Refused,   // asked for in the directory; the platform made none
};

struct TempSetUp {
  const char* name;
  std::function<void(fake::World&)> arrange;
  std::string directory;  // the directory as the DLL names it; "" when it finds none
  TempFileFate fate;
};

// Made on first use: the fake's texts are globals of another file.
const std::vector<TempSetUp>& TempSetUps() {
  static const std::vector<TempSetUp> setUps = {
      {"the fake's own directory", [](fake::World&) {}, "C:\\Temp\\", TempFileFate::Made},
      {"246 characters", [](fake::World& w) { w.tempDirectory = TempDirectoryOfLength(246); },
       TempDirectoryOfLength(246), TempFileFate::Made},
      {"outside the code page: its short form",
       [](fake::World& w) { w.SetUnspellableTempDirectory(true); }, fake::kUnspellableTempShortForm,
       TempFileFate::Made},
      {"the directory cannot be read",
       [](fake::World& w) { w.failAlways.insert(Op::GetTempDirectory); }, "",
       TempFileFate::NotAsked},
      {"260 characters: longer than its buffer",
       [](fake::World& w) { w.tempDirectory = TempDirectoryOfLength(260); }, "",
       TempFileFate::NotAsked},
      {"outside the code page, without a short form",
       [](fake::World& w) { w.SetUnspellableTempDirectory(false); }, "", TempFileFate::NotAsked},
      {"247 characters: a name would not fit",
       [](fake::World& w) { w.tempDirectory = TempDirectoryOfLength(247); },
       TempDirectoryOfLength(247), TempFileFate::NotAsked},
      {"no temporary file can be made",
       [](fake::World& w) { w.failAlways.insert(Op::CreateTempFile); }, "C:\\Temp\\",
       TempFileFate::Refused},
  };
  return setUps;
}

// The temporary files asked for in the set-up: one in its directory, unless none is asked.
std::vector<std::string> TempFilesAsked(const TempSetUp& setUp) {
  if (setUp.fate == TempFileFate::NotAsked) return {};
  return {setUp.directory + "|VX"};
}

TEST(TempDirectorySetUps, TheTranslationMakesItsFileThereOrSaysWhyNot) {
  constexpr char kProgram[] = "C:\\Vexilon\\vexilon.exe";
  constexpr char kTranslated[] = "D:\\Signs\\front.isf";
  const std::string noDirectory =
      "Unable to translate .VXN file at this time.  The temporary directory cannot be found.";
  const std::string noFile =
      "Unable to translate .VXN file at this time.  No transmission file can be made in ";
  for (const TempSetUp& setUp : TempSetUps()) {
    SCOPED_TRACE(setUp.name);
    fake::World world;
    world.SetRegistration(std::string(kProgram) + " %1");
    world.AddProgram(kProgram, 0x0409, 1252, std::string("3.10"));
    world.AnswerOnStart({kTranslated, "", "Yes"});
    setUp.arrange(world);
    TranslationRequest request = support::PoisonedRequest("D:\\Signs\\front.vxn");

    const int result = GetVexilonTranslation(&request);

    EXPECT_EQ(world.CallsOf(Op::CreateTempFile), TempFilesAsked(setUp));
    if (setUp.fate == TempFileFate::Made) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(support::FieldText(request.FileOut), kTranslated);
      EXPECT_EQ(request.HasError, 0);
      ASSERT_EQ(world.shellStarts.size(), 1u);
      EXPECT_EQ(world.shellStarts[0].parameters, "\"" + setUp.directory + "VX1.tmp\"");
    } else {
      const std::string message =
          setUp.directory.empty() ? noDirectory : (noFile + setUp.directory + ".").substr(0, 255);
      EXPECT_EQ(result, 0);  // no transmission file was made, so none was deleted
      EXPECT_EQ(support::FieldText(request.ErrorMessage), message);
      EXPECT_EQ(request.HasError, 1);
      EXPECT_TRUE(support::FileOutUntouched(request));
      EXPECT_EQ(world.CountOf(Op::WriteProfileText), 0);
      EXPECT_TRUE(world.shellStarts.empty());
      EXPECT_EQ(world.CountOf(Op::DeleteFileNamed), 0);
    }
    EXPECT_EQ(world.Held(), "");
  }
}

TEST(TempDirectorySetUps, TheClipboardCaptureMakesItsFileThereOrNone) {
  constexpr unsigned int kFormat = 0xC10F;
  constexpr char kPoison = '#';
  for (const TempSetUp& setUp : TempSetUps()) {
    SCOPED_TRACE(setUp.name);
    fake::World world;
    world.clipboard[kFormat].bytes = fake::CountedBlock("data");
    setUp.arrange(world);
    char name[VX_FILE_NAME_SIZE];
    std::memset(name, kPoison, sizeof name);

    const int result = GetVexilonClipboardDataToSignFile(&kFormat, name);

    EXPECT_EQ(world.CallsOf(Op::CreateTempFile), TempFilesAsked(setUp));
    EXPECT_EQ(world.clipboard[kFormat].unlockCalls, 1);
    switch (setUp.fate) {
      case TempFileFate::Made:
        EXPECT_EQ(result, 1);
        EXPECT_EQ(std::string(name), setUp.directory + "VX1.tmp");
        EXPECT_EQ(world.files.at(name), "data");
        EXPECT_EQ(world.Held({name}), "");
        break;
      case TempFileFate::NotAsked:
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::string(name, sizeof name), std::string(sizeof name, kPoison))
            << "the host's name buffer is touched";
        EXPECT_EQ(world.Held(), "");
        break;
      case TempFileFate::Refused:
        EXPECT_EQ(result, 0);
        EXPECT_EQ(name[0], '\0') << "the host is left a name";
        EXPECT_EQ(world.CountOf(Op::OpenFileForWriting), 0);
        EXPECT_EQ(world.CountOf(Op::DeleteFileNamed), 0);
        EXPECT_EQ(world.Held(), "");
        break;
    }
  }
}

}  // namespace

// The owner keeps Windows' error code of a file it could not make or delete, as the platform
// gave it (the doctor prints it): none after a file made and deleted.
TEST(TempFile, KeepsTheErrorOfAFileNotMadeOrNotDeleted) {
  {
    fake::World world;
    world.tempDirectoryExists = false;
    temp_files::TempFile file;
    EXPECT_EQ(file.Create(), temp_files::TempFile::Creation::NoFile);
    EXPECT_EQ(file.Error(), 267u);  // ERROR_DIRECTORY: no such folder
  }
  {
    fake::World world;
    world.failAlways.insert(Op::DeleteFileNamed);
    temp_files::TempFile file;
    ASSERT_EQ(file.Create(), temp_files::TempFile::Creation::Made);
    EXPECT_EQ(file.Error(), 0u);
    EXPECT_FALSE(file.Delete());
    EXPECT_EQ(file.Error(), world.injectedError);
    EXPECT_EQ(world.Held({file.Name()}), "");
  }
  {
    fake::World world;
    temp_files::TempFile file;
    ASSERT_EQ(file.Create(), temp_files::TempFile::Creation::Made);
    EXPECT_TRUE(file.Delete());
    EXPECT_EQ(file.Error(), 0u);
    EXPECT_EQ(world.Held(), "");
  }
}
