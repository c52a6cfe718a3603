// GetVexilonPath and TrimAfterExe: the program path from the shell registration.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "VexilonDll.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/fault_sweep.h"
#include "application/locator.h"

namespace {

constexpr char kKey[] = "Vexilon Sign\\shell\\open\\command";

// A 512-byte buffer poisoned with ".exe" over and over: a locator that read past what
// the registry wrote would find an extension there and cut at it.
struct PathBuffer {
  char bytes[VX_PATH_BUFFER_SIZE];
  PathBuffer() {
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = ".exe"[i % 4];
  }
  bool Untouched() const {
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      if (bytes[i] != ".exe"[i % 4]) return false;
    }
    return true;
  }
};

struct TrimCase {
  const char* name;
  const char* commandLine;
  const char* path;
};

// A full path names a drive's root or a share; every other path is looked up relative to
// a folder that the one who wrote the registration did not choose.
TEST(Locator, TellsAFullPathFromOneLookedUpElsewhere) {
  const std::pair<const char*, bool> cases[] = {
      {"C:\\Vexilon\\Vexilon.exe", true},
      {"c:\\Vexilon.exe", true},
      {"Z:/Vexilon/Vexilon.exe", true},  // Windows takes a slash for a backslash
      {"\\\\server\\share\\Vexilon.exe", true},
      {"//server/share/Vexilon.exe", true},
      {"\\\\?\\C:\\Vexilon\\Vexilon.exe", true},
      {"Vexilon.exe", false},
      {"app\\Vexilon.exe", false},
      {".\\Vexilon.exe", false},
      {"..\\Vexilon\\Vexilon.exe", false},
      {"C:Vexilon.exe", false},
      {"C:", false},
      {"\\Vexilon\\Vexilon.exe", false},
      {"\\\\server", false},
      {"\\\\server\\", false},
      {"\\\\\\share\\Vexilon.exe", false},
      {"\"C:\\Vexilon\\Vexilon.exe", false},
      {" C:\\Vexilon\\Vexilon.exe", false},
      {"1:\\Vexilon.exe", false},
      {"", false},
  };
  for (const auto& [path, full] : cases) {
    EXPECT_EQ(application::IsFullyQualifiedPath(path), full) << path;
  }
}

TEST(Locator, CutsTheRegisteredCommandLineAfterItsLastExe) {
  const TrimCase cases[] = {
      {"blank and %1", "C:\\Program Files\\Vexilon\\Vexilon.exe %1",
       "C:\\Program Files\\Vexilon\\Vexilon.exe"},
      {"quoted path and quoted %1", "\"C:\\Vexilon\\Vexilon.exe\" \"%1\"",
       "\"C:\\Vexilon\\Vexilon.exe"},
      {"two .exe: cut after the second", "C:\\tools.exe\\Vexilon.exe /open %1",
       "C:\\tools.exe\\Vexilon.exe"},
      {"capitals", "C:\\VEXILON\\VEXILON.EXE %1", "C:\\VEXILON\\VEXILON.EXE"},
      {"mixed case", "C:\\Vexilon\\Vexilon.ExE \"%1\"", "C:\\Vexilon\\Vexilon.ExE"},
      {"no .exe: whole", "C:\\Vexilon\\Vexilon.com %1", "C:\\Vexilon\\Vexilon.com %1"},
      {"ends with .exe", "C:\\Vexilon\\Vexilon.exe", "C:\\Vexilon\\Vexilon.exe"},
      {"extension continued", "C:\\Vexilon\\Vexilon.exe.bak", "C:\\Vexilon\\Vexilon.exe"},
      {".exe alone", ".exe", ".exe"},
      {"four characters", "a.ex", "a.ex"},
      {"empty", "", ""},
      {".exe only at the very beginning", ".exe C:\\Vexilon %1", ".exe C:\\Vexilon %1"},
      {"position 0 never tested", ".exeX", ".exeX"},
      {"position 1 tested", "x.exe1", "x.exe"},
      {"blank in front stays", " C:\\Vexilon.exe %1", " C:\\Vexilon.exe"},
  };
  for (const TrimCase& c : cases) {
    fake::World world;
    world.SetRegistration(c.commandLine);
    PathBuffer path;
    EXPECT_EQ(GetVexilonPath(path.bytes), 1) << c.name;
    EXPECT_STREQ(path.bytes, c.path) << c.name;
    EXPECT_EQ(world.CallsOf(fake::Op::OpenRegistryKey),
              std::vector<std::string>{"HKCR|" + std::string(kKey) + "|131097"})
        << c.name << ": the key with KEY_READ";
    EXPECT_EQ(world.CallsOf(fake::Op::QueryDefaultValue), std::vector<std::string>{"512"})
        << c.name;
    EXPECT_EQ(world.Held(), "") << c.name;
  }
}

TEST(Locator, MissingKeyLeavesTheBufferAsItWas) {
  fake::World world;
  PathBuffer path;
  EXPECT_EQ(GetVexilonPath(path.bytes), 0);
  EXPECT_TRUE(path.Untouched());
  EXPECT_EQ(world.CountOf(fake::Op::QueryDefaultValue), 0);
  EXPECT_EQ(world.CountOf(fake::Op::CloseRegistryKey), 0) << "never opened, never closed";
  EXPECT_EQ(world.Held(), "");
}

TEST(Locator, ClosesTheKeyWhenTheValueCannotBeRead) {
  struct Case {
    const char* name;
    void (*setUp)(fake::World&);
  };
  const Case cases[] = {
      {"no default value",
       [](fake::World& w) {
         w.classesRoot[kKey] = {false, ""};
       }},
      {"reading fails",
       [](fake::World& w) {
         w.SetRegistration("C:\\Vexilon\\Vexilon.exe %1");
         w.failAlways.insert(fake::Op::QueryDefaultValue);
       }},
      {"512 characters and the terminator",
       [](fake::World& w) { w.SetRegistration(std::string(508, 'a') + ".exe"); }},
      {"512 bytes, no terminator",
       [](fake::World& w) {
         w.classesRoot[kKey] = {true, std::string(512, 'a')};
       }},
  };
  for (const Case& c : cases) {
    fake::World world;
    c.setUp(world);
    PathBuffer path;
    EXPECT_EQ(GetVexilonPath(path.bytes), 0) << c.name;
    EXPECT_EQ(world.CountOf(fake::Op::CloseRegistryKey), 1) << c.name;
    EXPECT_EQ(world.Held(), "") << c.name;
  }
}

TEST(Locator, TerminatesWhatTheRegistryWroteAndReadsNoFurther) {
  struct Case {
    const char* name;
    std::string bytes;  // as the registry hands them back
    std::string path;
  };
  const Case cases[] = {
      {"unterminated, no .exe", "C:\\Vexilon\\Vexilon", "C:\\Vexilon\\Vexilon"},
      {"unterminated, cut", "C:\\Vexilon\\Vexilon.exe %1", "C:\\Vexilon\\Vexilon.exe"},
      {"511 characters, unterminated", std::string(511, 'a'), std::string(511, 'a')},
      {"511 characters, terminated", std::string(511, 'a') + '\0', std::string(511, 'a')},
      {"terminator inside", std::string("C:\\V.exe\0C:\\W.exe", 17), "C:\\V.exe"},
      {"nothing written", "", ""},
  };
  for (const Case& c : cases) {
    fake::World world;
    world.classesRoot[kKey] = {true, c.bytes};
    PathBuffer path;
    EXPECT_EQ(GetVexilonPath(path.bytes), 1) << c.name;
    EXPECT_EQ(std::string(path.bytes), c.path) << c.name;
    EXPECT_EQ(world.Held(), "") << c.name;
  }
}

TEST(Locator, ExpandsAnExpandableRegistrationBeforeTheCut) {
  using platform::ValueType;
  struct Case {
    const char* name;
    std::string commandLine;
    ValueType type;
    int result;
    std::string path;  // on result 1
  };
  // %LONG% stands for 501 characters: "C:\%LONG%\V1.exe" expands to 511 characters.
  const std::string longValue(501, 'v');
  const std::string longest = "C:\\" + longValue + "\\V1.exe";
  ASSERT_EQ(longest.size(), 511u);
  const Case cases[] = {
      {"%ProgramFiles%", "%ProgramFiles%\\Vexilon\\Vexilon.exe %1", ValueType::ExpandableText, 1,
       "C:\\Program Files\\Vexilon\\Vexilon.exe"},
      {"REG_SZ is used as it is", "%ProgramFiles%\\Vexilon\\Vexilon.exe %1", ValueType::Text, 1,
       "%ProgramFiles%\\Vexilon\\Vexilon.exe"},
      {"other types are used as they are", "%ProgramFiles%\\V.exe %1", ValueType::Other, 1,
       "%ProgramFiles%\\V.exe"},
      {"the .exe comes from a variable", "%VEXILON% %1", ValueType::ExpandableText, 1,
       "C:\\Vexilon\\Vexilon.exe"},
      {"an unknown variable stays", "%NOSUCH%\\Vexilon.exe %1", ValueType::ExpandableText, 1,
       "%NOSUCH%\\Vexilon.exe"},
      {"quoted: the quotation mark stays", "\"%ProgramFiles%\\V.exe\" \"%1\"",
       ValueType::ExpandableText, 1, "\"C:\\Program Files\\V.exe"},
      {"expands to 511 characters", "C:\\%LONG%\\V1.exe", ValueType::ExpandableText, 1, longest},
      {"expands to 512 characters", "C:\\%LONG%\\V12.exe", ValueType::ExpandableText, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World world;
    world.environment = {{"PROGRAMFILES", "C:\\Program Files"},
                         {"Vexilon", "C:\\Vexilon\\Vexilon.exe"},
                         {"LONG", longValue}};
    world.SetRegistration(c.commandLine, c.type);
    PathBuffer path;
    EXPECT_EQ(GetVexilonPath(path.bytes), c.result);
    if (c.result == 1) {
      EXPECT_EQ(std::string(path.bytes), c.path);
    }
    const bool expandable = c.type == ValueType::ExpandableText;
    EXPECT_EQ(
        world.CallsOf(fake::Op::ExpandEnvironmentText),
        expandable ? std::vector<std::string>{c.commandLine + "|513"} : std::vector<std::string>{});
    EXPECT_EQ(world.Held(), "");
  }
}

// "C:\Vexilon Łódź\Vexilon.exe", which windows-1252 cannot spell: the registry hands it out as
// "C:\Vexilon Lódz\Vexilon.exe" (best fit), another folder; the program's short path.
const std::u16string kUnspellableProgram = u"C:\\Vexilon \u0141\u00F3d\u017A\\Vexilon.exe";
constexpr char kBestFitProgram[] =
    "C:\\Vexilon L\xF3"
    "dz\\Vexilon.exe";
constexpr char kShortProgram[] = "C:\\VEXI~R3I\\Vexilon.exe";

struct SpellingCase {
  const char* name;
  std::u16string commandLine;  // as the registry holds it
  std::string bestFit;         // its ANSI reading
  platform::ValueType type;
  // The short form of kUnspellableProgram: kShortProgram, the path itself (a volume without
  // short names), or none (no file there).
  std::optional<std::u16string> shortForm;
  std::string path;
  application::PathSpelling spelling;
};

// The program path when the code page cannot spell what the registration holds: the
// program's short path, or, without one that the code page spells, the ANSI reading as it
// was, marked as naming no program. A registration the code page spells is taken as read.
TEST(Locator, TakesTheShortPathOfAProgramTheCodePageCannotSpell) {
  using application::PathSpelling;
  using platform::ValueType;
  const std::u16string arguments = u" \"%1\"";
  const std::string bestFitArguments = " \"%1\"";
  const SpellingCase cases[] = {
      {"outside the code page, with a short path", kUnspellableProgram + arguments,
       kBestFitProgram + bestFitArguments, ValueType::Text, fake::Widen(kShortProgram),
       kShortProgram, PathSpelling::ShortForm},
      {"REG_EXPAND_SZ outside the code page",
       u"%Root%\\Vexilon \u0141\u00F3d\u017A\\Vexilon.exe" + arguments,
       "%Root%\\Vexilon L\xF3"
       "dz\\Vexilon.exe" +
           bestFitArguments,
       ValueType::ExpandableText, fake::Widen(kShortProgram), kShortProgram,
       PathSpelling::ShortForm},
      {"outside the code page, on a volume without short names", kUnspellableProgram + arguments,
       kBestFitProgram + bestFitArguments, ValueType::Text, kUnspellableProgram, kBestFitProgram,
       PathSpelling::Unspellable},
      {"outside the code page, and no file there", kUnspellableProgram + arguments,
       kBestFitProgram + bestFitArguments, ValueType::Text, std::nullopt, kBestFitProgram,
       PathSpelling::Unspellable},
      {"cp1252 letters", u"C:\\Vexilon M\u00FCller\\Vexilon.exe" + arguments,
       "C:\\Vexilon M\xFCller\\Vexilon.exe" + bestFitArguments, ValueType::Text, std::nullopt,
       "C:\\Vexilon M\xFCller\\Vexilon.exe", PathSpelling::AsRead},
      {"only an argument outside the code page",
       u"C:\\Vexilon\\Vexilon.exe /title \u0141\u00F3d\u017A",
       "C:\\Vexilon\\Vexilon.exe /title Lodz", ValueType::Text, std::nullopt,
       "C:\\Vexilon\\Vexilon.exe", PathSpelling::AsRead},
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World world;
    world.environment["Root"] = "C:";
    world.SetRegistration(c.commandLine, c.bestFit, c.type);
    if (c.shortForm) world.shortPaths[kUnspellableProgram] = *c.shortForm;

    const application::ProgramLocation location = application::LocateProgram();
    EXPECT_TRUE(location.Found());
    EXPECT_EQ(location.path, c.path);
    EXPECT_EQ(location.spelling, c.spelling);
    EXPECT_EQ(location.NamesProgram(), c.spelling != PathSpelling::Unspellable);
    if (c.spelling != PathSpelling::AsRead) {
      EXPECT_EQ(std::u16string(location.widePath), kUnspellableProgram);
    }
    EXPECT_EQ(world.CountOf(fake::Op::GetShortPath), c.spelling == PathSpelling::AsRead ? 0 : 1);

    PathBuffer path;
    EXPECT_EQ(GetVexilonPath(path.bytes), 1);
    EXPECT_STREQ(path.bytes, c.path.c_str());
    EXPECT_EQ(world.Held(), "");
  }
}

TEST(Locator, EveryFailureGivesZeroAndReleasesTheKey) {
  for (const platform::ValueType type :
       {platform::ValueType::Text, platform::ValueType::ExpandableText}) {
    const bool expandable = type == platform::ValueType::ExpandableText;
    fake::SweepFailableCalls(expandable ? "REG_EXPAND_SZ" : "REG_SZ", [&](fake::World& world) {
      world.environment["VEXILON"] = "C:\\Vexilon";
      world.SetRegistration("%VEXILON%\\Vexilon.exe %1", type);
      PathBuffer path;
      const int result = GetVexilonPath(path.bytes);
      EXPECT_EQ(world.Held(), "");
      // A failure while the path is read gives 0; one while its spelling is checked leaves
      // the path as read (the code page spells it).
      const std::optional<fake::Op> failed = fake::FailedOp(world);
      if (failed == fake::Op::OpenRegistryKey || failed == fake::Op::QueryDefaultValue ||
          failed == fake::Op::ExpandEnvironmentText) {
        EXPECT_EQ(result, 0);
      } else {
        EXPECT_EQ(result, 1);
        EXPECT_STREQ(path.bytes,
                     expandable ? "C:\\Vexilon\\Vexilon.exe" : "%VEXILON%\\Vexilon.exe");
      }
    });
  }
}

}  // namespace

// The doctor reads each half of HKEY_CLASSES_ROOT, and its 64-bit view, apart: each source
// opens its own key, and HKEY_CLASSES_ROOT shows the user's classes over the machine's.
TEST(Locator, ReadsEachSourceFromItsOwnKey) {
  using application::RegistrationSource;
  const std::string classes = std::string("Software\\Classes\\") + kKey;
  struct Case {
    const char* name;
    RegistrationSource source;
    bool userClasses;  // whether the user's classes hold a registration too
    const char* path;  // empty: no key
    std::uint32_t access;
  };
  constexpr std::uint32_t kView64 = platform::kKeyRead | platform::kKey64BitView;
  const Case cases[] = {
      {"classes root, user over machine", RegistrationSource::ClassesRoot, true, "C:\\U\\u.exe",
       platform::kKeyRead},
      {"classes root, machine alone", RegistrationSource::ClassesRoot, false, "C:\\M\\m.exe",
       platform::kKeyRead},
      {"the 64-bit view", RegistrationSource::ClassesRoot64Bit, true, "C:\\U\\u.exe", kView64},
      {"the machine's classes", RegistrationSource::MachineClasses, true, "C:\\M\\m.exe",
       platform::kKeyRead},
      {"the user's classes", RegistrationSource::UserClasses, true, "C:\\U\\u.exe",
       platform::kKeyRead},
      {"the user's classes, empty", RegistrationSource::UserClasses, false, "", platform::kKeyRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World world;
    world.localMachine[classes] = {true, std::string("C:\\M\\m.exe %1") + '\0'};
    if (c.userClasses) world.currentUser[classes] = {true, std::string("C:\\U\\u.exe %1") + '\0'};
    const application::ProgramLocation location = application::LocateProgram(c.source);
    EXPECT_EQ(location.source, c.source);
    EXPECT_EQ(location.Found(), c.path[0] != '\0');
    EXPECT_STREQ(location.path, c.path);
    const std::vector<std::string> opens = world.CallsOf(fake::Op::OpenRegistryKey);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].substr(opens[0].rfind('|') + 1), std::to_string(c.access));
    EXPECT_EQ(world.Held(), "");
  }
}
