// Every export under every single platform failure: for k = 1, 2, ... the k-th failable
// platform call fails, until a call completes without reaching k. Each time the export
// must return a defined result, release everything it acquired and leave no file behind
// but the one it hands to the host.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/fault_sweep.h"
#include "support/poisoned_request.h"

namespace {

constexpr char kProgram[] = "C:\\Program Files\\Vexilon\\Vexilon.exe";
constexpr char kCommandLine[] = "C:\\Program Files\\Vexilon\\Vexilon.exe %1";
constexpr unsigned char kPoison = 0xCD;
constexpr unsigned int kClipboardFormat = 0xC123;
constexpr char kClipboardData[] = "sign bytes";
constexpr int kFontBase = 12;
constexpr char kSignDocument[] = "D:\\Signs\\front.vxn";
constexpr char kTranslated[] = "D:\\Signs\\front.isf";
constexpr char kNoTransmissionFile[] =
    "Unable to translate .VXN file at this time.  No transmission file can be made in C:\\Temp\\.";

// What one call of an export gave: a description of anything undefined about it (empty
// when the result is one the export may give), and the files that now belong to the host.
struct Outcome {
  std::string fault;
  std::set<std::string> delivered;
};

struct SweepRow {
  const char* name;
  // The fake world in which the export's full path runs.
  std::function<void(fake::World&)> setUp;
  // Calls the export and judges its result; world.injectedFailure tells whether a
  // failure was injected (without one, the full path's result is the only one allowed).
  std::function<Outcome(fake::World&)> call;
};

// Whether a host buffer of capacity bytes holds a terminated text.
bool IsTerminated(const char* buffer, std::size_t capacity) {
  return std::memchr(buffer, '\0', capacity) != nullptr;
}

Outcome Expect(bool defined, const std::string& what) { return {defined ? "" : what, {}}; }

using fake::FailedOp;

// The installed application: registered, with a version that may translate.
void Install(fake::World& world) {
  world.SetRegistration(kCommandLine);
  world.AddProgram(kProgram, 0x0409, 1252, std::string("3.10"));
}

// What RunVexilon did is one of its outcomes: the window activated (and restored when it
// was minimised) with nothing started, or the program started shown, or the box shown.
Outcome JudgeLaunch(const fake::World& world, bool windowExists) {
  const bool activated = windowExists && world.windows.at("VexilonMain").foreground;
  const std::size_t starts = world.shellStarts.size();
  const std::size_t boxes = world.messageBoxes.size();
  if (activated) return Expect(starts == 0 && boxes == 0, "activated and started or told");
  // A start that fails is silent.
  if (starts + boxes == 0) {
    return Expect(FailedOp(world) == fake::Op::ShellOpen, "neither started nor told");
  }
  if (starts + boxes != 1) return Expect(false, "started or told more than once");
  if (starts == 1) {
    const fake::ShellStart& start = world.shellStarts[0];
    return Expect(start.file == kProgram && start.parameters.empty() && !start.directoryIsNull &&
                      start.show == platform::ShowState::Show,
                  "started otherwise than shown with no parameters");
  }
  // A window search or a locator that failed may lead here; without a failure only the
  // full path's outcome counts.
  return Expect(world.injectedFailure, "told the user although installed");
}

const SweepRow kRows[] = {
    {"GetVexilonPath", [](fake::World& world) { world.SetRegistration(kCommandLine); },
     [](fake::World& world) {
       char path[VX_PATH_BUFFER_SIZE];
       std::memset(path, kPoison, sizeof path);
       const int result = GetVexilonPath(path);
       if (result == 1 && (!IsTerminated(path, sizeof path) || std::strcmp(path, kProgram) != 0)) {
         return Expect(false, "result 1 without the program path");
       }
       return Expect(result == 1 || (result == 0 && world.injectedFailure),
                     "result " + std::to_string(result));
     }},
    {"RunVexilon, running and minimised",
     [](fake::World& world) {
       Install(world);
       world.windows["VexilonMain"].minimised = true;
     },
     [](fake::World& world) {
       RunVexilon();
       const fake::Window& window = world.windows.at("VexilonMain");
       if (!world.injectedFailure && (!window.foreground || window.minimised)) {
         return Expect(false, "window not brought up");
       }
       // No answer from its window: the copy is taken for hung and left as it is.
       if (FailedOp(world) == fake::Op::WindowAnswers) {
         return Expect(!window.foreground && window.minimised && world.shellStarts.empty() &&
                           world.messageBoxes.empty(),
                       "a copy that does not answer was not left as it is");
       }
       return JudgeLaunch(world, true);
     }},
    {"RunVexilon, not running", [](fake::World& world) { Install(world); },
     [](fake::World& world) {
       RunVexilon();
       if (!world.injectedFailure && world.shellStarts.size() != 1) {
         return Expect(false, "program not started");
       }
       return JudgeLaunch(world, false);
     }},
    {"GetVexilonTranslation",
     [](fake::World& world) {
       Install(world);
       world.AnswerOnStart({kTranslated, "", "Yes"});  // at once
     },
     [](fake::World& world) {
       TranslationRequest request = support::PoisonedRequest(kSignDocument);
       const int result = GetVexilonTranslation(&request);

       if (!IsTerminated(request.ErrorMessage, sizeof request.ErrorMessage)) {
         return Expect(false, "ErrorMessage unterminated");
       }
       const bool started = !world.shellStarts.empty();
       if (started ? !IsTerminated(request.FileOut, sizeof request.FileOut)
                   : !support::FileOutUntouched(request)) {
         return Expect(false, "FileOut written where it must not be, or unterminated");
       }
       if (request.HasError != (std::strlen(request.ErrorMessage) > 1 ? 1 : 0)) {
         return Expect(false, "HasError " + std::to_string(request.HasError));
       }
       if (!world.injectedFailure) {
         return Expect(
             result == 1 && std::strcmp(request.FileOut, kTranslated) == 0 && request.HasError == 0,
             "the answer not delivered");
       }
       // A write of the request, or the read that checks it, failed: the file is gone at
       // once, nothing started, and the answer is that no transmission file can be made.
       const std::optional<fake::Op> failed = FailedOp(world);
       if (failed == fake::Op::WriteProfileText ||
           (failed == fake::Op::ReadProfileText && !started)) {
         return Expect(
             result == 0 && !started && request.HasError == 1 &&
                 std::strcmp(request.ErrorMessage, kNoTransmissionFile) == 0,
             "a request not written answered otherwise: " + std::string(request.ErrorMessage));
       }
       // Result 0 says no transmission file was deleted: none was made, or its deletion
       // failed, and only then may it stay.
       if (result == 0) {
         const bool deletionFailed = FailedOp(world) == fake::Op::DeleteFileNamed;
         const bool noneMade = world.tempFilesCreated.empty();
         return Outcome{deletionFailed || noneMade ? "" : "result 0 with the file deletable",
                        {world.tempFilesCreated.begin(), world.tempFilesCreated.end()}};
       }
       return Expect(result == 1, "result " + std::to_string(result));
     }},
    {"GetVexilonClipboardDataToSignFile",
     [](fake::World& world) {
       world.clipboard[kClipboardFormat].bytes = fake::CountedBlock(kClipboardData);
     },
     [](fake::World& world) {
       char name[VX_FILE_NAME_SIZE];
       std::memset(name, kPoison, sizeof name);
       const int result = GetVexilonClipboardDataToSignFile(&kClipboardFormat, name);
       if (result == 1) {
         if (!IsTerminated(name, sizeof name) || world.files.count(name) == 0) {
           return Expect(false, "result 1 without the file");
         }
         if (world.files.at(name) != kClipboardData) return Expect(false, "file bytes differ");
         return Outcome{"", {name}};
       }
       // On 0 the name is untouched or empty: the host never finds a name of no file.
       const bool untouched = static_cast<unsigned char>(name[0]) == kPoison;
       return Expect(result == 0 && world.injectedFailure && (untouched || name[0] == '\0'),
                     "result " + std::to_string(result));
     }},
    {"GetBaseVexilonFontNumberForMicroStation",
     [](fake::World& world) {
       world.SetProfileValue("vexilon.ini", "MicroStation Translation", "Font Base",
                             std::to_string(kFontBase));
     },
     [](fake::World& world) {
       const int result = GetBaseVexilonFontNumberForMicroStation();
       constexpr int kDefault = 160;  // what a failed read falls back on
       return Expect(result == kFontBase || (world.injectedFailure && result == kDefault),
                     "font base " + std::to_string(result));
     }},
    {"vxGetColorDef", [](fake::World&) {},
     [](fake::World&) {
       unsigned char colors[VX_COLOR_BUFFER_SIZE];
       std::memset(colors, kPoison, sizeof colors);
       const int count = vxGetColorDef(colors);
       const bool white = colors[6] == 255 && colors[7] == 255 && colors[8] == 255;
       return Expect(count == VX_COLOR_COUNT && white && vxGetColorDef(nullptr) == VX_COLOR_COUNT,
                     "colour table");
     }},
    {"vxAtoI", [](fake::World&) {},
     [](fake::World&) { return Expect(vxAtoI("  -42abc") == -42, "wrong integer"); }},
    {"vxAtoF", [](fake::World&) {},
     [](fake::World&) { return Expect(vxAtoF("3.5e2") == 350.0, "wrong number"); }},
};

TEST(FaultSweep, EveryExportSurvivesEachSinglePlatformFailure) {
  for (const SweepRow& row : kRows) {
    fake::SweepFailableCalls(row.name, [&row](fake::World& world) {
      row.setUp(world);
      const Outcome outcome = row.call(world);
      EXPECT_EQ(outcome.fault, "");
      EXPECT_EQ(world.Held(outcome.delivered), "");
    });
  }
}

// Makes as many failable calls as the sweep's k: no run ever completes without reaching k.
void SweepThatCannotEnd() {
  fake::SweepFailableCalls(
      "a sweep that cannot end",
      [](fake::World& world) {
        for (int i = 0; i < world.failFailableCall; ++i) platform::PathExists("C:\\");
      },
      50);
}

// The sweep ends with the first run that completes without reaching the call made to
// fail; one that cannot end fails the test by its name instead of hanging.
TEST(FaultSweep, EndsAfterTheRunWithoutAFailureAndOtherwiseFailsByName) {
  std::vector<int> reached;
  const int runs = fake::SweepFailableCalls("three calls", [&reached](fake::World& world) {
    for (int i = 0; i < 3; ++i) platform::PathExists("C:\\");
    reached.push_back(world.injectedFailure ? world.failFailableCall : 0);
  });
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(reached, (std::vector<int>{1, 2, 3, 0}));

  EXPECT_NONFATAL_FAILURE(SweepThatCannotEnd(),
                          "a sweep that cannot end: the sweep has not ended after 50 runs");
}

}  // namespace
