// Application access under Wine: the program path from the real registry, the stand-in's
// version resources, and RunVexilon with the stand-in application's window.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "support.h"

namespace {

using systemtest::CloseStandin;
using systemtest::Dialog;
using systemtest::DialogWatcher;
using systemtest::LoadedDll;
using systemtest::Registration;
using systemtest::RunningStandin;
using systemtest::StandinProcesses;
using systemtest::StandinsClosedAtEnd;
using systemtest::WaitFor;

// ---- GetVexilonPath ---------------------------------------------------------------------

struct PathCase {
  const char* name;
  std::string commandLine;  // "": no registration
  Registration::Stored stored;
  int result;
  std::string path;  // on result 1
};

TEST(Locator, ReadsTheProgramPathFromTheRealRegistry) {
  LoadedDll dll;
  auto getPath = dll.Export<PFN_GetVexilonPath>("GetVexilonPath");
  ASSERT_NE(getPath, nullptr);

  // Command lines of 511 and 512 characters, their ".exe" just before " %1".
  const std::string longest = "C:\\" + std::string(511 - 10, 'v') + ".exe %1";
  const std::string tooLong = "C:\\" + std::string(512 - 10, 'v') + ".exe %1";
  ASSERT_EQ(longest.size(), 511u);
  using Stored = Registration::Stored;
  const PathCase cases[] = {
      {"blank and %1", "C:\\Program Files\\Vexilon\\Vexilon.exe %1", Stored::Text, 1,
       "C:\\Program Files\\Vexilon\\Vexilon.exe"},
      {"quoted", "\"C:\\Program Files\\Vexilon\\VEXILON.EXE\" \"%1\"", Stored::Text, 1,
       "\"C:\\Program Files\\Vexilon\\VEXILON.EXE"},
      {"511 characters", longest, Stored::Text, 1, longest.substr(0, 508)},
      {"512 characters", tooLong, Stored::Text, 0, ""},
      {"unterminated", "C:\\Vexilon\\Vexilon.exe %1", Stored::UnterminatedBytes, 1,
       "C:\\Vexilon\\Vexilon.exe"},
      {"511 bytes, unterminated", longest, Stored::UnterminatedBytes, 1, longest.substr(0, 508)},
      {"512 bytes, unterminated", tooLong.substr(0, 512), Stored::UnterminatedBytes, 0, ""},
      {"REG_EXPAND_SZ: 511 characters once expanded", "%VEXILON_TEST_LONG%.exe %1",
       Stored::ExpandableText, 1, longest.substr(0, 508)},
      {"REG_EXPAND_SZ: 512 characters once expanded", "%VEXILON_TEST_LONG%.exe  %1",
       Stored::ExpandableText, 0, ""},
  };
  // Expanded in the DLL's process, this one.
  systemtest::ScopedEnvironment variable("VEXILON_TEST_LONG", longest.substr(0, 504));
  for (const PathCase& c : cases) {
    Registration registration(c.commandLine, c.stored);
    // One byte more than the DLL may use, to catch a write past its 512.
    char path[VX_PATH_BUFFER_SIZE + 1];
    std::memset(path, '#', sizeof path);
    EXPECT_EQ(getPath(path), c.result) << c.name;
    EXPECT_EQ(path[VX_PATH_BUFFER_SIZE], '#') << c.name << ": written past the buffer";
    if (c.result == 1) {
      EXPECT_EQ(std::string(path, strnlen(path, sizeof path)), c.path) << c.name;
    }
  }

  Registration none;
  char path[VX_PATH_BUFFER_SIZE];
  std::memset(path, '#', sizeof path);
  EXPECT_EQ(getPath(path), 0);
  EXPECT_EQ(std::string(path, sizeof path), std::string(sizeof path, '#')) << "untouched";
}

// ---- The stand-in's version resources -----------------------------------------------------

// The "FileVersion" of a program file, found the way the DLL's version probe finds it: the
// first translation entry names the string table, in lower-case hexadecimal digits.
bool ReadFileVersionText(const std::string& path, std::string* text) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return false;
  std::string block(size, '\0');
  if (!GetFileVersionInfoA(path.c_str(), handle, size, &block[0])) return false;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4) {
    return false;
  }
  WORD entry[2];
  std::memcpy(entry, value, sizeof entry);
  char subBlock[64];
  std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%08lx\\FileVersion",
                (static_cast<unsigned long>(entry[0]) << 16) | entry[1]);
  if (!VerQueryValueA(block.data(), subBlock, &value, &length)) return false;
  text->assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
  return true;
}

TEST(StandinVersions, EachVariantCarriesTheVersionTheProbeReads) {
  LoadedDll dll;
  auto atof = dll.Export<PFN_vxAtoF>("vxAtoF");
  ASSERT_NE(atof, nullptr);
  const struct {
    const char* variant;
    const char* text;
    float version;
  } cases[] = {
      {"", "3.10", 3.1f}, {"3.09", "3.09", 3.09f}, {"2.5", "2.5", 2.5f}, {"1.0", "1.0", 1.0f}};
  for (const auto& c : cases) {
    std::string text;
    ASSERT_TRUE(ReadFileVersionText(systemtest::StandinPath(c.variant), &text)) << c.variant;
    EXPECT_EQ(text, c.text) << c.variant;
    EXPECT_EQ(static_cast<float>(atof(text.c_str())), c.version) << c.variant;
  }
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeA(systemtest::StandinPath("noversion").c_str(), &handle), 0u);
}

// ---- RunVexilon ---------------------------------------------------------------------------

// A top-level window of the test's own, to hold the foreground before a call.
class OwnWindow {
 public:
  OwnWindow()
      : window_(CreateWindowExA(0, "STATIC", "system test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                200, 100, nullptr, nullptr, nullptr, nullptr)) {}
  ~OwnWindow() { DestroyWindow(window_); }
  OwnWindow(const OwnWindow&) = delete;
  OwnWindow& operator=(const OwnWindow&) = delete;
  HWND Get() const { return window_; }

 private:
  HWND window_;
};

class Launcher : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(run_, nullptr);
    // A stand-in that an earlier test started may still be on its way out.
    ASSERT_TRUE(WaitFor([] { return StandinProcesses().empty(); }))
        << "a stand-in left running before the test";
  }

  // The lines of the start record the last started stand-in wrote, "" when none.
  std::string StartRecord() const {
    std::string bytes;
    return systemtest::ReadWholeFile(record_.Path() + "start.txt", &bytes) ? bytes : "";
  }

  LoadedDll dll_;
  PFN_RunVexilon run_ = dll_.Export<PFN_RunVexilon>("RunVexilon");
  systemtest::ScratchDirectory record_;
  systemtest::ScopedEnvironment recordTo_{"VEXILON_STANDIN_RECORD", record_.Path()};
  StandinsClosedAtEnd closeStandins_;  // before the record directory goes
};

TEST_F(Launcher, ActivatesARunningCopyAndStartsNothing) {
  const struct {
    const char* name;
    WORD show;
    bool registered;
    bool zoomedAfter;  // a maximised window stays maximised: it is not restored
  } cases[] = {
      {"minimised: restored", SW_SHOWMINNOACTIVE, true, false},
      {"maximised: only brought forward", SW_SHOWMAXIMIZED, true, true},
      {"no registration: no message", SW_SHOWNORMAL, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandinsClosedAtEnd closeWronglyStarted;
    Registration registration =
        c.registered ? Registration(systemtest::StandinPath() + " \"%1\"") : Registration();
    RunningStandin running(c.show);  // shown as asked, minimised or not
    const HWND window = running.Window();
    ASSERT_NE(window, nullptr);
    OwnWindow other;
    SetForegroundWindow(other.Get());
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == other.Get(); }))
        << "the test's own window does not come to the front";

    DialogWatcher dialogs;
    run_();
    // Wine brings another process's window forward, and restores it, a moment after the
    // call that asks for it.
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == window && !IsIconic(window); }))
        << "foreground " << GetForegroundWindow() << ", not " << window
        << (IsIconic(window) ? "; still minimised" : "");
    EXPECT_TRUE(dialogs.Stop().empty());
    EXPECT_EQ(IsZoomed(window) != 0, c.zoomedAfter);
    EXPECT_EQ(StandinProcesses(), std::vector<DWORD>{running.ProcessId()});
    EXPECT_NE(StartRecord().find("pid=" + std::to_string(running.ProcessId()) + "\r\n"),
              std::string::npos)
        << StartRecord();
  }
}

DWORD WINAPI RunOnThread(void* run) {
  reinterpret_cast<PFN_RunVexilon>(run)();
  return 0;
}

// A running copy whose window's thread no longer answers (the stand-in's "hung" window),
// minimised or shown: RunVexilon returns at once, where restoring the window used to wait
// for the thread for ever, and leaves the copy as it is, starting nothing.
TEST_F(Launcher, ReturnsAtOnceAndLeavesAHungCopyAsItIs) {
  systemtest::ScopedEnvironment hung("VEXILON_STANDIN_WINDOW", "hung");
  Registration registration(systemtest::StandinPath() + " \"%1\"");
  for (const bool minimised : {true, false}) {
    SCOPED_TRACE(minimised ? "minimised" : "shown");
    RunningStandin running(minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    const HWND window = running.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !systemtest::WindowAnswers(window, 20); }))
        << "the stand-in's window still answers";

    DialogWatcher dialogs;
    // On a thread of its own, so that a call that does not return fails the test instead of
    // holding it.
    const DWORD started = GetTickCount();
    HANDLE thread =
        CreateThread(nullptr, 0, RunOnThread, reinterpret_cast<void*>(run_), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const bool returned = WaitForSingleObject(thread, systemtest::kWaitTimeoutMs) == WAIT_OBJECT_0;
    const DWORD elapsed = GetTickCount() - started;
    EXPECT_TRUE(returned) << "RunVexilon has not returned after " << elapsed << " ms";
    if (returned)
      std::printf("RunVexilon returned after %lu ms\n", static_cast<unsigned long>(elapsed));
    EXPECT_EQ(IsIconic(window) != 0, minimised) << "the hung copy was not left as it was";
    EXPECT_TRUE(dialogs.Stop().empty());
    EXPECT_EQ(StandinProcesses(), std::vector<DWORD>{running.ProcessId()});

    running.End();  // its window gone, a call still waiting for it returns
    WaitForSingleObject(thread, systemtest::kWaitTimeoutMs);
    CloseHandle(thread);
  }
}

TEST_F(Launcher, TellsTheUserWhenNeitherWindowNorRegistrationExists) {
  Registration none;
  DialogWatcher dialogs;
  run_();  // returns once the box is dismissed
  const std::vector<Dialog>& seen = dialogs.Stop();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "Run Vexilon");
  EXPECT_EQ(seen[0].text, "Unable to run Vexilon on this computer.  It needs to be installed.");
  EXPECT_TRUE(StandinProcesses().empty());
}

TEST_F(Launcher, StartsTheRegisteredProgramShownWithEmptyParameters) {
  Registration registration(systemtest::StandinPath() + " \"%1\"");
  DialogWatcher dialogs;
  run_();
  ASSERT_TRUE(WaitFor([&] { return !StartRecord().empty(); })) << "the stand-in did not start";
  const std::string record = StartRecord();
  EXPECT_NE(record.find("\r\nshow=5\r\n"), std::string::npos) << record;
  EXPECT_NE(record.find("\r\nargc=0\r\n"), std::string::npos) << record;
  EXPECT_NE(record.find("\r\narguments=\r\n"), std::string::npos) << record;
  EXPECT_EQ(StandinProcesses().size(), 1u);
  EXPECT_TRUE(dialogs.Stop().empty());
}

TEST_F(Launcher, ReturnsSilentlyWhenTheProgramCannotBeStarted) {
  Registration registration("C:\\nowhere\\Vexilon.exe %1");
  DialogWatcher dialogs;
  run_();
  EXPECT_TRUE(dialogs.Stop().empty());
  EXPECT_TRUE(StandinProcesses().empty());
}

}  // namespace
