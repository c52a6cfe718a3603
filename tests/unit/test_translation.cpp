// GetVexilonTranslation against the fake platform: the transmission file's request, the
// hidden start, the bounded wait, the answer, the version gate and every message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "VexilonDll.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/fault_sweep.h"
#include "fake_platform/version_tree.h"
#include "support/poisoned_request.h"
#include "translation/transmission_file.h"

namespace {

using fake::Op;

constexpr char kSection[] = "Vexilon Transmission File";
constexpr char kProgram[] = "C:\\Vexilon\\vexilon.exe";
constexpr char kSignDocument[] = "D:\\Signs\\front.vxn";
constexpr char kTranslated[] = "D:\\Signs\\front.isf";
constexpr char kTransmission[] = "C:\\Temp\\VX1.tmp";  // the fake's first temporary name
constexpr std::uint16_t kEnglish = 0x0409;
constexpr std::uint16_t kWesternEurope = 1252;

constexpr char kNotInstalled[] =
    "You need Vexilon on this computer in order to open a .VXN file.  Vexilon needs to be "
    "installed.";
constexpr char kStartFailed[] = "Unable to translate .VXN file at this time.";
constexpr char kNoAnswerMessage[] = "No responce file from Vexilon.";
constexpr char kRanOut[] = "Translation process ran out of time.";
constexpr char kLineBreak[] =
    "Unable to translate the .VXN file.  Its name holds a line break, which a transmission "
    "file cannot carry.";

std::string OldVersion(const std::string& version) {
  return "The installed version of Vexilon Version " + version +
         " does not have the ability to translate.  Please install a later version.";
}
std::string NotFound(const std::string& path) {
  return "Cannot find Vexilon at " + path + ".  Please check for problems and try again.";
}
std::string NoAccess(const std::string& path) {
  return "Cannot access Vexilon at " + path + ".  Please check for problems and try again.";
}

// The message for the fake's temporary directory, in which no transmission file can be made
// or written.
std::string NoTransmissionFile(const std::string& directory = "C:\\Temp\\") {
  return "Unable to translate .VXN file at this time.  No transmission file can be made in " +
         directory + ".";
}

using AnswerKeys = fake::TransmissionAnswer;

// The application, registered with " %1" after its path, with a version resource.
void Install(fake::World& world,
             const std::optional<std::string>& fileVersion = std::string("3.10")) {
  world.SetRegistration(std::string(kProgram) + " %1");
  world.AddProgram(kProgram, kEnglish, kWesternEurope, fileVersion);
}

// One translation's world: the fake platform and the host's record, its outputs poisoned
// so that "untouched" and "written empty" differ.
class Scene {
 public:
  void Install(const std::optional<std::string>& fileVersion = std::string("3.10")) {
    ::Install(world, fileVersion);
  }
  // The application's side: on its start it writes these keys into the file it was given.
  void AnswerOnStart(const AnswerKeys& keys) { world.AnswerOnStart(keys); }

  int Run() { return GetVexilonTranslation(&request); }

  bool FileOutUntouched() const { return support::FileOutUntouched(request); }
  // ErrorMessage as a text, never read past its field.
  std::string Message() const { return support::FieldText(request.ErrorMessage); }

  fake::World world;
  TranslationRequest request = support::PoisonedRequest(kSignDocument);
};

TEST(Translation, WritesTheRequestStartsHiddenAndReadsTheAnswer) {
  Scene scene;
  fake::World& world = scene.world;
  scene.Install();
  scene.AnswerOnStart({kTranslated, "", "Yes"});

  EXPECT_EQ(scene.Run(), 1);
  EXPECT_STREQ(scene.request.FileOut, kTranslated);
  EXPECT_EQ(scene.Message(), "");
  EXPECT_EQ(scene.request.HasError, 0);

  EXPECT_EQ(world.CallsOf(Op::CreateTempFile), std::vector<std::string>{"C:\\Temp\\|VX"});
  const std::string at = std::string("|") + kTransmission;
  const std::vector<std::string> writes = {
      std::string(kSection) + "|Command|TranslateToISF" + at,
      std::string(kSection) + "|File In|" + kSignDocument + at,
      std::string(kSection) + "|File Out|<null>" + at,
      std::string(kSection) + "|Drawing Scale|48" + at,
      std::string(kSection) + "|Text Size|12" + at,
      std::string(kSection) + "|Transmission Complete|No" + at,
  };
  EXPECT_EQ(world.CallsOf(Op::WriteProfileText), writes);

  ASSERT_EQ(world.shellStarts.size(), 1u);
  const fake::ShellStart& start = world.shellStarts[0];
  EXPECT_EQ(start.file, kProgram);
  EXPECT_EQ(start.parameters, std::string("\"") + kTransmission + "\"");
  EXPECT_FALSE(start.directoryIsNull);
  EXPECT_EQ(start.directory, "");
  EXPECT_EQ(start.show, platform::ShowState::Hide);

  // The file is made before the first write, the program started after the last write and
  // the read that checks it, the poll
  // that reads "Yes" still pauses, the answer is read after the wait, the file goes last.
  const std::set<Op> traced = {Op::GetTempDirectory, Op::CreateTempFile,  Op::WriteProfileText,
                               Op::ShellOpen,        Op::ReadProfileText, Op::Pause,
                               Op::DeleteFileNamed};
  std::vector<std::string> trace;
  for (const fake::Call& call : world.calls) {
    if (traced.count(call.op) == 0) continue;
    trace.push_back(call.op == Op::ReadProfileText ? "Read|" + call.args
                                                   : std::string(fake::OpName(call.op)));
  }
  const std::string read = std::string("Read|") + kSection;
  const std::string of = std::string("|256|") + kTransmission;
  const std::vector<std::string> expected = {
      "GetTempDirectory",
      "CreateTempFile",
      "WriteProfileText",
      "WriteProfileText",
      "WriteProfileText",
      "WriteProfileText",
      "WriteProfileText",
      "WriteProfileText",
      read + "|Transmission Complete||256|" + kTransmission,  // the request read back
      "ShellOpen",
      read + "|Transmission Complete|No" + of,
      "Pause",
      read + "|File Out|" + of,
      read + "|Error Message|" + kNoAnswerMessage + of,
      "DeleteFileNamed",
  };
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(world.CallsOf(Op::Pause), std::vector<std::string>{"10"});
  EXPECT_EQ(world.CallsOf(Op::DeleteFileNamed), std::vector<std::string>{kTransmission});
  EXPECT_EQ(world.Held(), "");
}

struct IntegerTextCase {
  double value;
  const char* text;
};

TEST(IntegerText, TruncatesAndKeepsTheLow32BitsOrGivesZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const IntegerTextCase cases[] = {
      {48.0, "48"},
      {48.9, "48"},
      {12.7, "12"},
      {-2.5, "-2"},
      {0.4, "0"},
      {-0.4, "0"},
      {-0.0, "0"},
      {2147483647.9, "2147483647"},
      {-2147483648.9, "-2147483648"},
      {2147483648.0, "-2147483648"},     // 2^31: the low 32 bits as signed
      {4294967296.0 + 5, "5"},           // 2^32 + 5
      {-4294967297.0, "-1"},             // -(2^32 + 1)
      {9223372036854774784.0, "-1024"},  // the largest double below 2^63
      {-9223372036854775808.0, "0"},     // -2^63 is inside; its low 32 bits are 0
      {9223372036854775808.0, "0"},      // 2^63 is outside
      {-9223372036854777856.0, "0"},     // the first double below -2^63
      {1e300, "0"},
      {-1e300, "0"},
      {inf, "0"},
      {-inf, "0"},
      {nan, "0"},
  };
  for (const IntegerTextCase& c : cases) {
    char text[translation::kIntegerTextCapacity];
    std::memset(text, 'X', sizeof text);
    translation::WriteIntegerText(numbers::BitsAt(c.value), text);
    EXPECT_STREQ(text, c.text) << "value " << c.value;
  }
}

struct WaitCase {
  const char* name;
  const char* value;    // what "Transmission Complete" holds from fromPoll on
  int fromPoll;         // the first poll that finds it
  std::uint32_t polls;  // polls (and pauses) expected
  const char* message;  // the default message the wait's end selects
};

TEST(Translation, WaitsAtMost3000PollsAndTheLastPollDecides) {
  const WaitCase cases[] = {
      {"Yes at once", "Yes", 1, 1, kNoAnswerMessage},
      {"Yes on the 2nd poll", "Yes", 2, 2, kNoAnswerMessage},
      {"lower case", "yes", 1, 3000, kRanOut},
      {"capitals", "YES", 1, 3000, kRanOut},
      {"Yes and more", "YesNo", 1, 3000, kRanOut},
      {"Yes only on the 3000th poll", "Yes", 3000, 3000, kNoAnswerMessage},
      {"Yes only after the 3000th poll", "Yes", 3001, 3000, kRanOut},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    fake::World& world = scene.world;
    scene.Install();
    std::uint32_t polls = 0;
    world.beforeProfileRead = [&](const std::string&, const std::string& key,
                                  const std::string& file) {
      if (key != "Transmission Complete" || world.shellStarts.empty()) return;  // a poll
      ++polls;
      if (static_cast<int>(polls) == c.fromPoll) {
        world.SetProfileValue(file, kSection, key, c.value);
      }
    };

    EXPECT_EQ(scene.Run(), 1);
    EXPECT_EQ(polls, c.polls);
    EXPECT_EQ(world.pauses, c.polls);
    EXPECT_EQ(world.pausedMilliseconds, 10u * c.polls);
    EXPECT_EQ(scene.Message(), c.message);
    EXPECT_EQ(scene.request.HasError, 1);
    EXPECT_EQ(world.Held(), "");
  }
}

struct AnswerCase {
  const char* name;
  AnswerKeys keys;
  std::string fileOut;
  std::string message;
  int hasError;
};

TEST(Translation, CopiesTheAnswerWithTheDefaultTheWaitSelects) {
  const std::string longText(300, 'L');
  const AnswerCase cases[] = {
      {"complete, empty message", {kTranslated, "", "Yes"}, kTranslated, "", 0},
      {"complete, a message",
       {"", "Cannot open sign document.", "Yes"},
       "",
       "Cannot open sign document.",
       1},
      {"complete, one character", {kTranslated, "x", "Yes"}, kTranslated, "x", 0},
      {"complete, two characters", {kTranslated, "xy", "Yes"}, kTranslated, "xy", 1},
      {"complete, no message key",
       {kTranslated, std::nullopt, "Yes"},
       kTranslated,
       kNoAnswerMessage,
       1},
      {"complete, no File Out key", {std::nullopt, "", "Yes"}, "", "", 0},
      {"complete, texts over 255",
       {longText, longText, "Yes"},
       std::string(255, 'L'),
       std::string(255, 'L'),
       1},
      {"ran out, a message", {kTranslated, "Busy.", std::nullopt}, kTranslated, "Busy.", 1},
      {"ran out, empty message", {"", "", std::nullopt}, "", "", 0},
      {"ran out, one character", {"", "-", std::nullopt}, "", "-", 0},
      {"ran out, nothing written", {std::nullopt, std::nullopt, std::nullopt}, "", kRanOut, 1},
      {"ran out, only File Out", {kTranslated, std::nullopt, "No"}, kTranslated, kRanOut, 1},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.Install();
    scene.AnswerOnStart(c.keys);

    EXPECT_EQ(scene.Run(), 1);
    EXPECT_EQ(scene.request.FileOut, c.fileOut);
    EXPECT_EQ(scene.Message(), c.message);
    EXPECT_EQ(scene.request.HasError, c.hasError);
    EXPECT_EQ(scene.request.DrawingScale, 48.0);  // nothing written past ErrorMessage
    EXPECT_EQ(scene.world.Held(), "");
  }
}

struct RefusalCase {
  const char* name;
  std::function<void(Scene&)> arrange;
  std::string message;
  bool started;
};

// Every way a request with a transmission file ends without an answer: FileOut keeps what
// the host put there, the message says why, and the file is gone.
TEST(Translation, ReportsWhyThereIsNoAnswer) {
  auto version = [](const char* text) {
    return [text](Scene& s) { s.Install(std::string(text)); };
  };
  // Registered by a path that is not a full path, and a program of that name where the
  // system would look for it (the current folder, the search path): never looked at.
  auto plantedAs = [](const char* path) {
    return [path](Scene& s) {
      s.world.SetRegistration(std::string(path) + " \"%1\"");
      s.world.AddProgram(path, kEnglish, kWesternEurope, "3.10");
    };
  };
  auto shellAnswers = [](std::intptr_t result) {
    return [result](Scene& s) {
      s.Install();
      s.world.shellResult = result;
    };
  };
  const RefusalCase cases[] = {
      {"no registration", [](Scene&) {}, kNotInstalled, false},
      {"registration without a value",
       [](Scene& s) { s.world.classesRoot["Vexilon Sign\\shell\\open\\command"].present = false; },
       kNotInstalled, false},
      {"version 3.09", version("3.09"), OldVersion("3.09"), false},
      {"version 2.5", version("2.5"), OldVersion("2.50"), false},
      {"version 3.0899", version("3.0899"), OldVersion("3.09"), false},
      {"version text not a number", version("beta"), OldVersion("0.00"), false},
      {"version 1.0, the program file there", version("1.0"), NotFound(kProgram), false},
      {"no FileVersion, the program file there", [](Scene& s) { s.Install(std::nullopt); },
       NotFound(kProgram), false},
      {"a directory at the program path",
       [](Scene& s) {
         s.world.SetRegistration("C:\\Vexilon");
         s.world.directories.insert("C:\\Vexilon");
       },
       NotFound("C:\\Vexilon"), false},
      {"a quoted registered path",
       [](Scene& s) {
         s.Install();
         s.world.SetRegistration(std::string("\"") + kProgram + "\" \"%1\"");
       },
       NoAccess(std::string("\"") + kProgram), false},
      {"a bare program name", plantedAs("Vexilon.exe"), NoAccess("Vexilon.exe"), false},
      {"a path relative to the current folder", plantedAs("app\\Vexilon.exe"),
       NoAccess("app\\Vexilon.exe"), false},
      {"a path relative to the current folder of a drive", plantedAs("C:Vexilon.exe"),
       NoAccess("C:Vexilon.exe"), false},
      {"a damaged version resource: its root claims more than the resource holds",
       [](Scene& s) {
         s.Install();
         fake::PatchWord(s.world.versionResources[kProgram].block, 0, 0xFFFF);
       },
       NotFound(kProgram), false},
      {"an expandable registration: the message names the expanded path",
       [](Scene& s) {
         s.world.environment["ProgramFiles"] = "C:\\Program Files";
         s.world.SetRegistration("%ProgramFiles%\\Vexilon\\vexilon.exe %1",
                                 platform::ValueType::ExpandableText);
       },
       NoAccess("C:\\Program Files\\Vexilon\\vexilon.exe"), false},
      {"the shell answers 32", shellAnswers(32), kStartFailed, true},
      {"the shell answers a negative number", shellAnswers(-1), kStartFailed, true},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    c.arrange(scene);

    EXPECT_EQ(scene.Run(), 1);
    EXPECT_EQ(scene.Message(), c.message);
    EXPECT_EQ(scene.request.HasError, 1);
    EXPECT_TRUE(scene.FileOutUntouched());
    EXPECT_EQ(scene.world.shellStarts.size(), c.started ? 1u : 0u);
    EXPECT_EQ(scene.world.pauses, 0u);
    EXPECT_EQ(scene.world.tempFilesCreated.size(), 1u);
    EXPECT_EQ(scene.world.Held(), "");
  }
}

// Such a path would be looked up in the current folder and the search path: neither the
// version probe nor the existence test looks at a file by it.
TEST(Translation, LooksAtNoFileByAPathThatIsNotAFullPath) {
  for (const char* path : {"Vexilon.exe", "app\\Vexilon.exe", "C:Vexilon.exe"}) {
    Scene scene;
    scene.world.SetRegistration(std::string(path) + " %1");
    scene.world.AddProgram(path, kEnglish, kWesternEurope, "3.10");
    scene.Run();
    EXPECT_EQ(scene.world.CountOf(Op::VersionResourceSize), 0) << path;
    for (const std::string& looked : scene.world.CallsOf(Op::PathExists)) {
      EXPECT_NE(looked, path);
    }
  }
}

TEST(Translation, VersionGateOpensOnlyAbove309InSinglePrecision) {
  const std::pair<const char*, bool> cases[] = {
      {"3.09", false},      // its float lies just below the double 3.09
      {"3.0900002", true},  // the next float up
      {"3.091", true},     {"3.10", true}, {"4.0.0.0", true}, {"1.0", false}, {"-5", false},
  };
  for (const auto& [version, passes] : cases) {
    SCOPED_TRACE(version);
    Scene scene;
    scene.Install(std::string(version));
    scene.Run();
    EXPECT_EQ(scene.world.shellStarts.size(), passes ? 1u : 0u);
  }
}

TEST(Translation, CutsAMessageToItsField) {
  // A long registered path at which nothing exists makes the no-access message too long.
  Scene scene;
  const std::string path = "C:\\" + std::string(400, 'd') + "\\vexilon.exe";
  scene.world.SetRegistration(path + " %1");

  EXPECT_EQ(scene.Run(), 1);
  EXPECT_EQ(scene.Message(), NoAccess(path).substr(0, 255));
  EXPECT_EQ(scene.request.ErrorMessage[255], '\0');
  EXPECT_EQ(scene.request.DrawingScale, 48.0);  // the bytes after the field are untouched
  EXPECT_EQ(scene.request.HasError, 1);
  EXPECT_TRUE(scene.FileOutUntouched());
}

TEST(Translation, RefusesAFileInWithALineBreakBeforeAnythingIsMade) {
  const std::string names[] = {
      "D:\\Signs\\a\rb.vxn",
      "D:\\Signs\\a\nb.vxn",
      std::string(kSignDocument) + "\r\nTransmission Complete=Yes",
      "\n",
      std::string(254, 'a') + "\n",  // the last character the field can hold
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Scene scene;
    scene.Install();
    std::memset(scene.request.FileIn, 0, sizeof scene.request.FileIn);
    std::memcpy(scene.request.FileIn, name.data(), name.size());

    EXPECT_EQ(scene.Run(), 0);  // no transmission file was made, so none was deleted
    EXPECT_EQ(scene.Message(), kLineBreak);
    EXPECT_EQ(scene.request.HasError, 1);
    EXPECT_TRUE(scene.FileOutUntouched());
    EXPECT_TRUE(scene.world.calls.empty()) << fake::OpName(scene.world.calls[0].op);
    EXPECT_EQ(scene.world.Held(), "");
  }
}

TEST(Translation, ReadsFileInOnlyWithinItsField) {
  Scene scene;
  scene.Install();
  scene.AnswerOnStart({kTranslated, "", "Yes"});
  std::memset(scene.request.FileIn, 'a', sizeof scene.request.FileIn);  // no terminator
  scene.request.FileOut[0] = '\n';  // right after the field: not part of FileIn

  EXPECT_EQ(scene.Run(), 1);
  EXPECT_EQ(scene.world.CallsOf(Op::WriteProfileText).at(1),
            std::string(kSection) + "|File In|" + std::string(255, 'a') + "|" + kTransmission);
  EXPECT_EQ(scene.request.HasError, 0);
}

// A request that does not reach the file: a write that fails (a read-only folder), or
// writes that report success although the file holds nothing (a full disk under Wine 8),
// or the read that checks them failing. The file goes at once, nothing is started, and the
// answer is the one for a folder where no transmission file can be made.
TEST(Translation, ARequestThatCannotBeWrittenIsAnsweredAtOnceAndLeavesNothing) {
  struct NotWrittenCase {
    std::string name;
    std::function<void(fake::World&)> arrange;
    int writes;  // the profile writes made
  };
  std::vector<NotWrittenCase> cases;
  for (int n = 1; n <= 6; ++n) {
    cases.push_back({"write " + std::to_string(n) + " fails",
                     [n](fake::World& world) { world.failOnNthCall[Op::WriteProfileText] = n; },
                     n});
  }
  cases.push_back({"the writes reach no file",
                   [](fake::World& world) {
                     world.beforeProfileRead = [&world](const std::string&, const std::string&,
                                                        const std::string& file) {
                       if (world.shellStarts.empty()) world.profiles.erase(file);
                     };
                   },
                   6});
  cases.push_back({"the read that checks them fails",
                   [](fake::World& world) { world.failOnNthCall[Op::ReadProfileText] = 1; }, 6});
  for (const NotWrittenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.Install();
    scene.AnswerOnStart({kTranslated, "", "Yes"});
    c.arrange(scene.world);

    EXPECT_EQ(scene.Run(), 0);
    EXPECT_EQ(scene.Message(), NoTransmissionFile());
    EXPECT_EQ(scene.request.HasError, 1);
    EXPECT_TRUE(scene.FileOutUntouched());
    EXPECT_EQ(scene.world.CountOf(Op::WriteProfileText), c.writes);
    EXPECT_EQ(scene.world.CallsOf(Op::DeleteFileNamed), std::vector<std::string>{kTransmission});
    EXPECT_EQ(scene.world.CountOf(Op::OpenRegistryKey), 0) << "the program was looked for";
    EXPECT_TRUE(scene.world.shellStarts.empty());
    EXPECT_EQ(scene.world.pauses, 0u);
    EXPECT_EQ(scene.world.Held(), "");
  }
}

// A program in a folder the code page cannot spell ("C:\Vexilon Łódź\"): translated by its
// short path; without one, the registry's best-fit reading names another folder, which is
// neither read nor started, and the answer is the no-access message with it.
TEST(Translation, AProgramTheCodePageCannotSpellIsStartedByItsShortPath) {
  const std::u16string program = u"C:\\Vexilon \u0141\u00F3d\u017A\\vexilon.exe";
  const std::string bestFit =
      "C:\\Vexilon L\xF3"
      "dz\\vexilon.exe";
  const std::string shortPath = "C:\\VEXI~R3I\\vexilon.exe";
  for (const bool hasShortPath : {true, false}) {
    SCOPED_TRACE(hasShortPath ? "short path" : "no short path");
    Scene scene;
    fake::World& world = scene.world;
    world.SetRegistration(program + u" %1", bestFit + " %1");
    world.AddProgram(shortPath, kEnglish, kWesternEurope, "3.10");
    world.AddProgram(bestFit, kEnglish, kWesternEurope, "3.10");  // must never be asked
    if (hasShortPath) world.shortPaths[program] = fake::Widen(shortPath);
    scene.AnswerOnStart({kTranslated, "", "Yes"});

    EXPECT_EQ(scene.Run(), 1);
    if (hasShortPath) {
      EXPECT_EQ(scene.Message(), "");
      ASSERT_EQ(world.shellStarts.size(), 1u);
      EXPECT_EQ(world.shellStarts[0].file, shortPath);
      EXPECT_EQ(world.CallsOf(Op::VersionResourceSize), std::vector<std::string>{shortPath});
    } else {
      EXPECT_EQ(scene.Message(), NoAccess(bestFit));
      EXPECT_TRUE(scene.FileOutUntouched());
      EXPECT_TRUE(world.shellStarts.empty());
      EXPECT_EQ(world.CountOf(Op::VersionResourceSize), 0);
      EXPECT_EQ(world.CountOf(Op::PathExists), 0);
    }
    EXPECT_EQ(world.Held(), "");
  }
}

TEST(Translation, ReturnsWhatTheDeletionSaid) {
  Scene scene;
  scene.Install();
  scene.AnswerOnStart({kTranslated, "", "Yes"});
  scene.world.failAlways.insert(Op::DeleteFileNamed);

  EXPECT_EQ(scene.Run(), 0);
  EXPECT_STREQ(scene.request.FileOut, kTranslated);
  EXPECT_EQ(scene.request.HasError, 0);
  EXPECT_EQ(scene.world.CountOf(Op::DeleteFileNamed), 1);  // tried once, at the end
  EXPECT_EQ(scene.world.Held({kTransmission}), "");
}

// Fails each failable platform call of a whole translation in turn: every run ends with a
// defined answer, releases everything, and reports a deletion only when the file is gone.
TEST(Translation, EveryFailedCallLeavesADefinedAnswerAndNothingHeld) {
  fake::SweepFailableCalls("GetVexilonTranslation", [](fake::World& world) {
    Install(world);
    world.AnswerOnStart({kTranslated, "", "Yes"});
    TranslationRequest request = support::PoisonedRequest(kSignDocument);

    const int result = GetVexilonTranslation(&request);

    ASSERT_NE(std::memchr(request.ErrorMessage, '\0', sizeof request.ErrorMessage), nullptr);
    if (world.shellStarts.empty()) {
      EXPECT_TRUE(support::FileOutUntouched(request));
    } else {
      EXPECT_NE(std::memchr(request.FileOut, '\0', sizeof request.FileOut), nullptr);
    }
    EXPECT_EQ(request.HasError, std::strlen(request.ErrorMessage) > 1 ? 1 : 0);
    const bool made = !world.tempFilesCreated.empty();
    const bool gone = made && world.files.count(world.tempFilesCreated[0]) == 0;
    // A file that did not take the request is deleted at once, and the result is 0, as
    // for none made; otherwise the result says whether the file was deleted.
    const bool notWritten =
        made && support::FieldText(request.ErrorMessage) == NoTransmissionFile();
    if (notWritten) {
      EXPECT_TRUE(gone && world.shellStarts.empty());
    }
    EXPECT_EQ(result != 0, gone && !notWritten);
    const std::set<std::string> left(world.tempFilesCreated.begin(), world.tempFilesCreated.end());
    EXPECT_EQ(world.Held(result == 0 ? left : std::set<std::string>{}), "");
    if (!world.injectedFailure) {
      EXPECT_EQ(result, 1);
      EXPECT_STREQ(request.FileOut, kTranslated);
      EXPECT_EQ(request.HasError, 0);
    }
  });
}

}  // namespace
