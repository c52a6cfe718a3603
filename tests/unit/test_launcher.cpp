// RunVexilon: activate the running application, start it, or say it is not installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexilonDll.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/fault_sweep.h"

namespace {

using platform::ShowState;

constexpr char kMainWindow[] = "VexilonMain";
constexpr char kNotInstalled[] =
    "Unable to run Vexilon on this computer.  It needs to be installed.";

TEST(Launcher, ActivatesARunningCopyAndDoesNothingElse) {
  struct Case {
    const char* name;
    bool minimised;
    bool registered;
    std::vector<ShowState> shown;
  };
  const Case cases[] = {
      {"minimised: restored", true, true, {ShowState::Restore}},
      {"not minimised: only brought forward", false, true, {}},
      {"minimised, no registration", true, false, {ShowState::Restore}},
      {"no registration", false, false, {}},
  };
  for (const Case& c : cases) {
    fake::World world;
    world.windows[kMainWindow].minimised = c.minimised;
    if (c.registered) world.SetRegistration("C:\\Vexilon\\Vexilon.exe %1");
    RunVexilon();
    const fake::Window& window = world.windows[kMainWindow];
    EXPECT_TRUE(window.foreground) << c.name;
    EXPECT_FALSE(window.minimised) << c.name;
    EXPECT_EQ(window.shown, c.shown) << c.name;
    EXPECT_EQ(world.CallsOf(fake::Op::FindTopLevelWindow), std::vector<std::string>{kMainWindow})
        << c.name;
    // Asked whether it answers, brought forward, then asked whether it is minimised, and
    // restored without waiting for its thread.
    ASSERT_GE(world.calls.size(), 4u) << c.name;
    EXPECT_EQ(world.calls[1].op, fake::Op::WindowAnswers) << c.name;
    EXPECT_EQ(world.calls[1].args, "250") << c.name;
    EXPECT_EQ(world.calls[2].op, fake::Op::BringToForeground) << c.name;
    EXPECT_EQ(world.calls[3].op, fake::Op::IsMinimised) << c.name;
    EXPECT_EQ(world.CountOf(fake::Op::ShowWindowWithoutWaiting), c.minimised ? 1 : 0) << c.name;
    EXPECT_EQ(world.CountOf(fake::Op::OpenRegistryKey), 0) << c.name << ": locator asked";
    EXPECT_TRUE(world.shellStarts.empty()) << c.name;
    EXPECT_TRUE(world.messageBoxes.empty()) << c.name;
    EXPECT_EQ(world.Held(), "") << c.name;
  }
}

// A copy whose window does not answer (hung, minimised or not) is left as it is: neither
// brought forward nor restored, nothing started, nothing said; the call returns after one
// bounded question.
TEST(Launcher, LeavesAHungCopyAsItIs) {
  for (const bool minimised : {true, false}) {
    SCOPED_TRACE(minimised ? "minimised" : "shown");
    fake::World world;
    fake::Window& window = world.windows[kMainWindow];
    window.minimised = minimised;
    window.answers = false;
    world.SetRegistration("C:\\Vexilon\\Vexilon.exe %1");
    RunVexilon();
    EXPECT_FALSE(window.foreground);
    EXPECT_EQ(window.minimised, minimised);
    EXPECT_TRUE(window.shown.empty());
    EXPECT_TRUE(window.pending.empty());
    EXPECT_EQ(world.CallsOf(fake::Op::WindowAnswers), std::vector<std::string>{"250"});
    EXPECT_EQ(world.calls.size(), 2u) << "more asked of a hung copy";
    EXPECT_TRUE(world.shellStarts.empty());
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_EQ(world.Held(), "");
  }
}

TEST(Launcher, StartsTheRegisteredProgramShownWithoutParameters) {
  // A start that fails is silent just the same.
  for (const std::intptr_t shellResult : {std::intptr_t{42}, std::intptr_t{2}}) {
    fake::World world;
    world.SetRegistration("C:\\Program Files\\Vexilon\\Vexilon.exe \"%1\"");
    world.shellResult = shellResult;
    RunVexilon();
    ASSERT_EQ(world.shellStarts.size(), 1u) << shellResult;
    const fake::ShellStart& start = world.shellStarts[0];
    EXPECT_EQ(start.file, "C:\\Program Files\\Vexilon\\Vexilon.exe") << shellResult;
    EXPECT_EQ(start.parameters, "") << shellResult;
    EXPECT_FALSE(start.directoryIsNull) << shellResult;
    EXPECT_EQ(start.directory, "") << shellResult;
    EXPECT_EQ(start.show, ShowState::Show) << shellResult;
    EXPECT_TRUE(world.messageBoxes.empty()) << shellResult;
    EXPECT_EQ(world.CountOf(fake::Op::OpenFileForReading), 0) << "the version is not read";
    EXPECT_EQ(world.Held(), "") << shellResult;
  }
}

// A program in a folder the code page cannot spell is started by its short path; without
// one, the best-fit reading names another folder, and nothing is started or said.
TEST(Launcher, StartsAProgramTheCodePageCannotSpellByItsShortPath) {
  const std::u16string program = u"C:\\Vexilon \u0141\u00F3d\u017A\\Vexilon.exe";
  for (const bool hasShortPath : {true, false}) {
    SCOPED_TRACE(hasShortPath ? "short path" : "no short path");
    fake::World world;
    world.SetRegistration(program + u" %1",
                          "C:\\Vexilon L\xF3"
                          "dz\\Vexilon.exe %1");
    if (hasShortPath) world.shortPaths[program] = u"C:\\VEXI~R3I\\Vexilon.exe";
    RunVexilon();
    ASSERT_EQ(world.shellStarts.size(), hasShortPath ? 1u : 0u);
    if (hasShortPath) {
      EXPECT_EQ(world.shellStarts[0].file, "C:\\VEXI~R3I\\Vexilon.exe");
    }
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_EQ(world.Held(), "");
  }
}

// The shell would look such a path up in the current folder and the search path: nothing is
// started, and, as for a failed start, nothing is said.
TEST(Launcher, StartsNothingForAPathThatIsNotAFullPath) {
  for (const char* commandLine :
       {"Vexilon.exe %1", "app\\Vexilon.exe \"%1\"", ".\\Vexilon.exe", "C:Vexilon.exe %1",
        "\"C:\\Program Files\\Vexilon\\Vexilon.exe\" \"%1\""}) {
    fake::World world;
    world.SetRegistration(commandLine);
    world.AddProgram("Vexilon.exe", 0x0409, 1252, "3.10");
    RunVexilon();
    EXPECT_TRUE(world.shellStarts.empty()) << commandLine;
    EXPECT_TRUE(world.messageBoxes.empty()) << commandLine;
    EXPECT_EQ(world.CountOf(fake::Op::PathExists), 0) << commandLine;
    EXPECT_EQ(world.Held(), "") << commandLine;
  }
}

TEST(Launcher, TellsTheUserWhenThereIsNoRegistration) {
  fake::World world;
  RunVexilon();
  ASSERT_EQ(world.messageBoxes.size(), 1u);
  EXPECT_EQ(world.messageBoxes[0].text, kNotInstalled);
  EXPECT_EQ(world.messageBoxes[0].caption, "Run Vexilon");
  EXPECT_TRUE(world.shellStarts.empty());
  EXPECT_EQ(world.Held(), "");
}

TEST(Launcher, EveryFailureEndsInOneDefinedOutcome) {
  fake::SweepFailableCalls("RunVexilon", [](fake::World& world) {
    world.SetRegistration("C:\\Vexilon\\Vexilon.exe %1");
    RunVexilon();
    EXPECT_EQ(world.Held(), "");
    // Without a window found, either the program is offered to the shell or the user
    // is told: never both, and neither only when the path was taken for one that names
    // another file (its spelling could not be checked, and the file has no short path).
    const std::size_t outcomes = world.CountOf(fake::Op::ShellOpen) + world.messageBoxes.size();
    EXPECT_EQ(outcomes, fake::FailedOp(world) == fake::Op::SpellInAnsi ? 0u : 1u);
  });
}

}  // namespace
