// GetVexilonTranslation under Wine, called as the host calls it, with the stand-in
// application (and its version variants) registered as the Vexilon application.
#include <gtest/gtest.h>
#include <windows.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "fpu_checks.h"
#include "support.h"
#include "support/poisoned_request.h"

namespace {

using systemtest::LoadedDll;
using systemtest::RecordValue;
using systemtest::Registration;
using systemtest::ScopedEnvironment;
using systemtest::ScratchDirectory;
using systemtest::StandinPath;
using systemtest::Workspace;

using support::FieldText;
using support::FileOutUntouched;
using support::PoisonedRequest;

std::set<std::string> VxFiles() {
  const std::vector<std::string> names = systemtest::TempVxFiles();
  return {names.begin(), names.end()};
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Translation : public ::testing::Test {
 protected:
  void SetUp() override {
    translate = dll.Export<PFN_GetVexilonTranslation>("GetVexilonTranslation");
    ASSERT_NE(translate, nullptr);
    before = VxFiles();
  }
  void TearDown() override { EXPECT_EQ(VxFiles(), before) << "a transmission file was left"; }

  LoadedDll dll;
  PFN_GetVexilonTranslation translate = nullptr;
  std::set<std::string> before;
};

TEST_F(Translation, TheApplicationFindsTheRequestStartedHiddenAndAnswers) {
  Registration registration(StandinPath() + " %1");
  Workspace workspace;
  const std::string document = workspace.Document("front.vxn");
  TranslationRequest request = PoisonedRequest(document, 48.0, 12.7);

  EXPECT_NE(translate(&request), 0);
  EXPECT_EQ(FieldText(request.FileOut), workspace.Path() + "front.isf");
  EXPECT_EQ(FieldText(request.ErrorMessage), "");
  EXPECT_EQ(request.HasError, 0);
  EXPECT_TRUE(Exists(workspace.Path() + "front.isf"));

  EXPECT_EQ(workspace.Record("transmission.bin"),
            "[Vexilon Transmission File]\r\n"
            "Command=TranslateToISF\r\n"
            "File In=" +
                document +
                "\r\n"
                "Drawing Scale=48\r\n"
                "Text Size=12\r\n"
                "Transmission Complete=No\r\n");

  // The registered program, hidden, with one parameter: the quoted full name of a "VX" file
  // in the temporary directory, which is gone after the call.
  const std::string start = workspace.Record("start.txt");
  EXPECT_EQ(RecordValue(start, "program"), StandinPath());
  EXPECT_EQ(RecordValue(start, "show"), std::to_string(SW_HIDE));
  EXPECT_EQ(RecordValue(start, "argc"), "1");
  const std::string arguments = RecordValue(start, "arguments");
  const std::string prefix = "\"" + systemtest::TempDirectory() + "VX";
  ASSERT_GT(arguments.size(), prefix.size() + 1);
  EXPECT_EQ(arguments.substr(0, prefix.size()), prefix);
  EXPECT_EQ(arguments.back(), '"');
  const std::string transmission = arguments.substr(1, arguments.size() - 2);
  EXPECT_EQ(transmission.find('"'), std::string::npos);
  EXPECT_EQ(transmission.find('\\', prefix.size() - 1), std::string::npos) << "in a subdirectory";
  EXPECT_FALSE(Exists(transmission));
}

struct NoTranslationCase {
  const char* name;
  std::string commandLine;  // "" for no registration
  std::string message;
};

std::string OldVersion(const std::string& version) {
  return "The installed version of Vexilon Version " + version +
         " does not have the ability to translate.  Please install a later version.";
}

TEST_F(Translation, ReportsWhyThereIsNoTranslation) {
  const std::string directory =
      systemtest::BinDirectory().substr(0, systemtest::BinDirectory().size() - 1);
  const std::string quoted = "\"" + StandinPath();
  const NoTranslationCase cases[] = {
      {"not installed", "",
       "You need Vexilon on this computer in order to open a .VXN file.  Vexilon needs to "
       "be installed."},
      {"version 3.09", StandinPath("3.09") + " %1", OldVersion("3.09")},
      {"version 2.5", StandinPath("2.5") + " %1", OldVersion("2.50")},
      {"version 1.0", StandinPath("1.0") + " %1",
       "Cannot find Vexilon at " + StandinPath("1.0") +
           ".  Please check for problems and try again."},
      {"no version resource", StandinPath("noversion") + " %1",
       "Cannot find Vexilon at " + StandinPath("noversion") +
           ".  Please check for problems and try again."},
      {"a directory", directory,
       "Cannot find Vexilon at " + directory + ".  Please check for problems and try again."},
      {"a quoted registered path", quoted + "\" \"%1\"",
       "Cannot access Vexilon at " + quoted + ".  Please check for problems and try again."},
  };
  for (const NoTranslationCase& c : cases) {
    SCOPED_TRACE(c.name);
    Registration registration =
        c.commandLine.empty() ? Registration() : Registration(c.commandLine);
    Workspace workspace;
    TranslationRequest request = PoisonedRequest(workspace.Document("front.vxn"));

    EXPECT_NE(translate(&request), 0);
    EXPECT_EQ(FieldText(request.ErrorMessage), c.message);
    EXPECT_EQ(request.HasError, 1);
    EXPECT_TRUE(FileOutUntouched(request));
    EXPECT_EQ(workspace.Record("start.txt"), "") << "the application was started";
    EXPECT_EQ(VxFiles(), before);
  }
}

TEST_F(Translation, OldVersionMessageKeepsTheFullStopUnderTheHostsLocale) {
  Registration registration(StandinPath("3.09") + " %1");
  Workspace workspace;
  TranslationRequest request = PoisonedRequest(workspace.Document("front.vxn"));
  ASSERT_NE(std::setlocale(LC_ALL, "German_Germany.1252"), nullptr);
  translate(&request);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(FieldText(request.ErrorMessage), OldVersion("3.09"));
}

struct AnswerCase {
  const char* name;
  const char* mode;
  const char* message;  // VEXILON_STANDIN_MESSAGE, or null
  std::string expected;
  int hasError;
};

TEST_F(Translation, CopiesTheApplicationsAnswer) {
  const AnswerCase cases[] = {
      {"a message", "normal", "Sign document is empty.", "Sign document is empty.", 1},
      {"one character", "normal", "-", "-", 0},
      {"no message key", "no-message", nullptr, "No responce file from Vexilon.", 1},
  };
  Registration registration(StandinPath() + " %1");
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment mode("VEXILON_STANDIN_ANSWER", c.mode);
    std::optional<ScopedEnvironment> message;
    if (c.message != nullptr) message.emplace("VEXILON_STANDIN_MESSAGE", c.message);
    Workspace workspace;
    TranslationRequest request = PoisonedRequest(workspace.Document("front.vxn"));

    EXPECT_NE(translate(&request), 0);
    EXPECT_EQ(FieldText(request.FileOut), workspace.Path() + "front.isf");
    EXPECT_EQ(FieldText(request.ErrorMessage), c.expected);
    EXPECT_EQ(request.HasError, c.hasError);
  }
}

TEST_F(Translation, AFileOutLongerThan255CharactersArrivesCut) {
  Registration registration(StandinPath() + " %1");
  const std::string longName = "C:\\" + std::string(296, 'n') + ".isf";
  ScopedEnvironment fileOut("VEXILON_STANDIN_FILE_OUT", longName);
  Workspace workspace;
  TranslationRequest request = PoisonedRequest(workspace.Document("front.vxn"));

  EXPECT_NE(translate(&request), 0);
  EXPECT_EQ(FieldText(request.FileOut), longName.substr(0, 255));
  EXPECT_EQ(request.HasError, 0);
}

struct ThreadCall {
  PFN_GetVexilonTranslation translate;
  TranslationRequest request;
  int result;
};

DWORD WINAPI TranslateOnThread(void* argument) {
  auto* call = static_cast<ThreadCall*>(argument);
  call->result = call->translate(&call->request);
  return 0;
}

TEST_F(Translation, TwoTranslationsAtOnceEachGetTheirOwnFileAndAnswer) {
  Registration registration(StandinPath() + " %1");
  // Each application waits before it answers, so that both requests are open together.
  ScopedEnvironment delay("VEXILON_STANDIN_DELAY_MS", "500");
  Workspace workspace;
  ThreadCall calls[2] = {{translate, PoisonedRequest(workspace.Document("left.vxn")), 0},
                         {translate, PoisonedRequest(workspace.Document("right.vxn")), 0}};
  HANDLE threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = CreateThread(nullptr, 0, TranslateOnThread, &calls[i], 0, nullptr);
    ASSERT_NE(threads[i], nullptr);
  }
  ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 60000), WAIT_OBJECT_0);
  for (HANDLE thread : threads) CloseHandle(thread);

  EXPECT_NE(calls[0].result, 0);
  EXPECT_NE(calls[1].result, 0);
  EXPECT_EQ(FieldText(calls[0].request.FileOut), workspace.Path() + "left.isf");
  EXPECT_EQ(FieldText(calls[1].request.FileOut), workspace.Path() + "right.isf");
  EXPECT_EQ(calls[0].request.HasError, 0);
  EXPECT_EQ(calls[1].request.HasError, 0);

  // Two starts, on two different transmission files.
  const std::string log = workspace.Record("translations.log");
  const std::size_t firstEnd = log.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos);
  const std::string first = log.substr(0, firstEnd);
  const std::string second =
      log.substr(firstEnd + 2, log.find("\r\n", firstEnd + 2) - firstEnd - 2);
  ASSERT_FALSE(second.empty()) << log;
  EXPECT_NE(first.substr(first.find(' ')), second.substr(second.find(' ')));
}

// The one real run of the whole wait: about 30 seconds.
TEST_F(Translation, RunsOutOfTimeWhenTheApplicationNeverAnswers) {
  Registration registration(StandinPath() + " %1");
  ScopedEnvironment mode("VEXILON_STANDIN_ANSWER", "never");
  Workspace workspace;
  TranslationRequest request = PoisonedRequest(workspace.Document("front.vxn"));

  const DWORD started = GetTickCount();
  EXPECT_NE(translate(&request), 0);
  const DWORD elapsed = GetTickCount() - started;

  EXPECT_EQ(FieldText(request.FileOut), "");  // the application was started: read, and empty
  EXPECT_EQ(FieldText(request.ErrorMessage), "Translation process ran out of time.");
  EXPECT_EQ(request.HasError, 1);
  EXPECT_GE(elapsed, 29000u) << "3000 polls with a 10 ms pause after each";
}

// The version gate, the old-version message's two decimals and the integer texts of the
// request in every floating-point state a host may leave, each call leaving the state as
// the host had it. Asked: the request's numbers as written; a signalling NaN and an
// infinity are written as 0, raising nothing even with invalid operations unmasked.
TEST_F(Translation, VersionGateAndNumbersAreTheSameInEveryFpuState) {
  constexpr std::uint64_t kSignallingNaN = 0x7FF0000000000001;
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* variant;
    std::string message;  // "" when the application is asked to translate
    double scale;
    double textSize;
    const char* numbers;  // the request's numbers in the transmission file
  } cases[] = {
      {"3.09", OldVersion("3.09"), 48.9, -2.5, nullptr},
      {"2.5", OldVersion("2.50"), 48.9, -2.5, nullptr},
      {"3.091", "", 48.9, -2.5, "Drawing Scale=48\r\nText Size=-2\r\n"},
      {"", "", 0.0, -infinity, "Drawing Scale=0\r\nText Size=0\r\n"},
  };
  for (const fpu::State& state : fpu::HostStates()) {
    SCOPED_TRACE(state.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.variant);
      Registration registration(StandinPath(c.variant) + " %1");
      Workspace workspace;
      TranslationRequest request =
          PoisonedRequest(workspace.Document("front.vxn"), c.scale, c.textSize);
      if (c.scale == 0.0)
        std::memcpy(&request.DrawingScale, &kSignallingNaN, sizeof kSignallingNaN);

      const fpu::CallRecord call = fpu::CallInState(translate, &request, state);
      systemtest::ExpectStateAsFound(call, state, false);
      EXPECT_NE(call.result, 0u);
      EXPECT_EQ(FieldText(request.ErrorMessage), c.message);
      const std::string transmission = workspace.Record("transmission.bin");
      if (c.numbers == nullptr) {
        EXPECT_EQ(workspace.Record("start.txt"), "") << "the application was started";
      } else {
        EXPECT_NE(transmission.find(c.numbers), std::string::npos) << transmission;
      }
    }
  }
}

// ---- A temporary directory that takes no request ----------------------------------------

// The folders that with_unwritable_folders.sh mounts for these tests: a read-only file system
// and a full one. Where it could not mount them, the test says so and is skipped.
std::string MountedFolder(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

// A read-only folder (Wine's GetTempFileNameA hands back a name all the same, and the writes
// fail) and a full one (the file is made, and Wine's WritePrivateProfileStringA reports its
// writes done although nothing reaches the file): either answers at once that no
// transmission file can be made there, starts nothing and leaves no file.
TEST(UnwritableTempDirectory, AnswersAtOnceStartsNothingAndLeavesNoFile) {
  LoadedDll dll;
  auto translate = dll.Export<PFN_GetVexilonTranslation>("GetVexilonTranslation");
  ASSERT_NE(translate, nullptr);
  Registration registration(StandinPath() + " %1");
  const struct {
    const char* name;
    const char* variable;
  } folders[] = {{"read-only", "VEXILON_TEST_READONLY_TEMP"}, {"full", "VEXILON_TEST_FULL_TEMP"}};
  int tried = 0;
  for (const auto& folder : folders) {
    SCOPED_TRACE(folder.name);
    const std::string path = MountedFolder(folder.variable);
    if (path.empty()) continue;
    ++tried;
    Workspace workspace;
    TranslationRequest request = PoisonedRequest(workspace.Document("front.vxn"));
    const std::vector<std::string> before = systemtest::VxFilesIn(path + "\\");
    systemtest::ScopedTempDirectory temp(systemtest::Widen(path));

    const DWORD started = GetTickCount();
    EXPECT_EQ(translate(&request), 0);
    const DWORD elapsed = GetTickCount() - started;

    EXPECT_EQ(FieldText(request.ErrorMessage),
              "Unable to translate .VXN file at this time.  No transmission file can be made in " +
                  path + "\\.");
    EXPECT_EQ(request.HasError, 1);
    EXPECT_TRUE(FileOutUntouched(request));
    EXPECT_EQ(workspace.Record("start.txt"), "") << "the application was started";
    EXPECT_EQ(systemtest::VxFilesIn(path + "\\"), before) << "a transmission file was left";
    // At once, where it used to wait the full 30 s for an application that finds no request.
    EXPECT_LT(elapsed, 5000u);
    std::printf("%s folder: answered in %lu ms\n", folder.name,
                static_cast<unsigned long>(elapsed));
  }
  if (tried < 2) GTEST_SKIP() << MountedFolder("VEXILON_TEST_UNMOUNTED_WHY");
}

}  // namespace
