// Installations an attacker or a broken installer leaves: a program planted in the host's
// current folder beside a registration without a full path, program files whose version
// resource lies about its own lengths, and crafted program files (16-bit tables with wrong
// counts, overlapping sections, directories that cost a walk of every entry n² reads). The DLL
// starts nothing it was not given by its full path, and a damaged program takes neither a host
// without exception handlers of its own nor vexhost doctor down.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "fake_platform/pe_image.h"
#include "support.h"
#include "support/poisoned_request.h"

namespace {

using systemtest::BinDirectory;
using systemtest::LoadedDll;
using systemtest::Registration;
using systemtest::ScratchDirectory;
using systemtest::StandinPath;
using systemtest::StandinProcesses;
using systemtest::WaitFor;

constexpr int kDoctorOk = 0;
constexpr int kDoctorFailed = 1;

std::string NoAccess(const std::string& path) {
  return "Cannot access Vexilon at " + path + ".  Please check for problems and try again.";
}
std::string NotFound(const std::string& path) {
  return "Cannot find Vexilon at " + path + ".  Please check for problems and try again.";
}

// vexhost doctor --json, run with this process's current folder; its checks by name, each
// its status, its found and fix texts joined by a line end, and its command ("" for null).
// A document that is not JSON fails the test.
struct DoctorReport {
  int exitCode = -1;
  std::vector<std::pair<std::string, std::string>> statuses;
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<std::pair<std::string, std::string>> commands;
  std::string output;
  std::string Status(const std::string& check) const { return Find(statuses, check); }
  std::string Text(const std::string& check) const { return Find(texts, check); }
  std::string Command(const std::string& check) const { return Find(commands, check); }

 private:
  static std::string Find(const std::vector<std::pair<std::string, std::string>>& pairs,
                          const std::string& check) {
    for (const auto& [name, value] : pairs) {
      if (name == check) return value;
    }
    return "<no such check>";
  }
};

DoctorReport RunDoctor(const ScratchDirectory& scratch) {
  DoctorReport report;
  report.exitCode = systemtest::RunProgram("\"" + BinDirectory() + "vexhost.exe\" doctor --json",
                                           scratch.Path() + "doctor.json", &report.output);
  try {
    for (const nlohmann::json& check : nlohmann::json::parse(report.output)) {
      const std::string name = check.at("check").get<std::string>();
      report.statuses.emplace_back(name, check.at("status").get<std::string>());
      report.texts.emplace_back(
          name, check.at("found").get<std::string>() + "\n" + check.at("fix").get<std::string>());
      const nlohmann::json& command = check.at("command");
      report.commands.emplace_back(name, command.is_null() ? "" : command.get<std::string>());
    }
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << "not the doctor's JSON (" << error.what() << "):\n" << report.output;
  }
  return report;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class HostileInstallation : public testing::Test {
 protected:
  void SetUp() override {
    // A stand-in that an earlier test started may still be on its way out.
    ASSERT_TRUE(WaitFor([] { return StandinProcesses().empty(); }))
        << "a stand-in left running before the test";
  }

  // Whether a stand-in has started since the test began, or since the last ForgetStarts: one
  // runs, or one wrote its start record.
  bool StandinStarted() const {
    std::string record;
    return !StandinProcesses().empty() ||
           systemtest::ReadWholeFile(record_.Path() + "start.txt", &record);
  }

  // After vexhost doctor watched a program at a full path start (the copy it started is
  // ended again): its start forgotten, so that StandinStarted sees later starts only.
  void ForgetStarts() const {
    EXPECT_TRUE(WaitFor([] { return StandinProcesses().empty(); })) << "a copy left running";
    DeleteFileA((record_.Path() + "start.txt").c_str());
  }

  ScratchDirectory record_;
  systemtest::ScopedEnvironment recordTo_{"VEXILON_STANDIN_RECORD", record_.Path()};
  systemtest::StandinsClosedAtEnd closeStandins_;  // before the record directory goes
};

// A user's folder that holds a program named as the registration names it, twice: as
// "Vexilon.exe" and as "app\Vexilon.exe"; the host runs with it as its current folder.
class PlantedFolder {
 public:
  PlantedFolder() {
    CreateDirectoryA((folder_.Path() + "app").c_str(), nullptr);
    for (const char* copy : {"Vexilon.exe", "app\\Vexilon.exe"}) {
      EXPECT_TRUE(CopyFileA(StandinPath().c_str(), (folder_.Path() + copy).c_str(), FALSE)) << copy;
    }
  }
  const std::string& Path() const { return folder_.Path(); }

 private:
  ScratchDirectory folder_;
  systemtest::ScopedCurrentDirectory current_{folder_.Path()};
};

struct PlantedCase {
  const char* commandLine;
  const char* path;  // the program path the DLL takes
};

const PlantedCase kPlanted[] = {
    {"Vexilon.exe %1", "Vexilon.exe"},
    {"app\\Vexilon.exe \"%1\"", "app\\Vexilon.exe"},
    {".\\Vexilon.exe %1", ".\\Vexilon.exe"},
    {"C:Vexilon.exe %1", "C:Vexilon.exe"},  // the current folder is on drive C:
};

TEST_F(HostileInstallation, AProgramPlantedInTheCurrentFolderIsNeverStarted) {
  LoadedDll dll;
  const auto translate = dll.Export<PFN_GetVexilonTranslation>("GetVexilonTranslation");
  const auto run = dll.Export<PFN_RunVexilon>("RunVexilon");
  ASSERT_NE(translate, nullptr);
  ASSERT_NE(run, nullptr);
  const PlantedFolder planted;
  ASSERT_EQ(planted.Path().rfind("C:\\", 0), 0u) << planted.Path();
  const std::vector<std::string> vxBefore = systemtest::TempVxFiles();
  for (const PlantedCase& c : kPlanted) {
    SCOPED_TRACE(c.commandLine);
    Registration registration(c.commandLine);
    TranslationRequest request = support::PoisonedRequest(planted.Path() + "front.vxn");
    translate(&request);
    EXPECT_EQ(support::FieldText(request.ErrorMessage), NoAccess(c.path));
    EXPECT_EQ(request.HasError, 1);
    EXPECT_TRUE(support::FileOutUntouched(request));
    EXPECT_EQ(systemtest::TempVxFiles(), vxBefore) << "the transmission file was left";

    systemtest::DialogWatcher dialogs;
    run();  // as for a start that fails: silently
    EXPECT_TRUE(dialogs.Stop().empty());
    EXPECT_FALSE(StandinStarted());
  }

  // The same copy, registered by its full path, starts: the record tells a start. It is
  // closed again before the planted folder goes, which cannot remove a running program.
  Registration registration(planted.Path() + "app\\Vexilon.exe %1");
  const systemtest::StandinsClosedAtEnd closeStarted;
  run();
  EXPECT_TRUE(WaitFor([&] { return StandinStarted(); })) << "the planted copy cannot start";
}

// Where an installer puts the program: the 64-bit programs' folder on 64-bit Windows, the
// programs' folder of a 32-bit one.
constexpr char kInstalledProgram[] = "C:\\Program Files\\Vexilon\\Vexilon.exe";

// The three checks that meet the path, FAILed or warned with the same fix: what the path
// must be, and with the program installed, the command that registers it.
void ExpectFolderlessFailed(const DoctorReport& report, const PlantedCase& c) {
  EXPECT_EQ(report.exitCode, kDoctorFailed) << report.output;
  EXPECT_EQ(report.Status("registration"), "FAIL") << report.output;
  EXPECT_TRUE(Contains(report.Text("registration"),
                       "the registered program path has no folder from a drive or a share ('" +
                           std::string(c.path) + "')"))
      << report.output;
  EXPECT_EQ(report.Status("program"), "FAIL");
  EXPECT_TRUE(Contains(report.Text("program"), NoAccess(c.path))) << report.output;
  EXPECT_EQ(report.Status("running-copy"), "warn");
  EXPECT_TRUE(Contains(report.Text("running-copy"), "RunVexilon would start nothing"))
      << report.output;
  const std::string fix =
      report.Text("registration").substr(report.Text("registration").find('\n'));
  for (const char* check : {"program", "running-copy"}) {
    EXPECT_TRUE(Contains(report.Text(check), fix)) << check << "\n" << report.output;
    EXPECT_EQ(report.Command(check), report.Command("registration")) << check;
  }
}

TEST_F(HostileInstallation, TheDoctorFailsARegistrationWithoutAFolderWithAFixThatWorks) {
  const PlantedFolder planted;
  const ScratchDirectory scratch;
  for (const PlantedCase& c : kPlanted) {
    SCOPED_TRACE(c.commandLine);
    Registration registration(c.commandLine);
    // Nothing installed: no program file to register, so no command, but what to put.
    const DoctorReport report = RunDoctor(scratch);
    ExpectFolderlessFailed(report, c);
    EXPECT_TRUE(Contains(report.Text("registration"),
                         "Register in place of '" + std::string(c.path) +
                             "' the full path of the program file where Vexilon is installed"))
        << report.output;
    EXPECT_EQ(report.Command("registration"), "") << report.output;
    EXPECT_FALSE(StandinStarted());

    // The program installed: the fix registers it, and its command, typed at a command
    // prompt as it stands, registers its full path with the document quoted.
    const systemtest::MadeFolder installFolder(L"C:\\Program Files\\Vexilon");
    ASSERT_TRUE(CopyFileA(StandinPath().c_str(), kInstalledProgram, FALSE));
    const DoctorReport installed = RunDoctor(scratch);
    ExpectFolderlessFailed(installed, c);
    const std::string command = installed.Command("registration");
    EXPECT_TRUE(Contains(installed.Text("registration"),
                         "Register 'C:\\Program Files\\Vexilon\\Vexilon.exe \"%1\"' in the "))
        << installed.output;
    ASSERT_EQ(command.rfind("reg add ", 0), 0u) << installed.output;
    EXPECT_FALSE(StandinStarted());
    std::string prompt;
    systemtest::RunAtCommandPrompt(command, scratch.Path(), &prompt);
    char path[VX_PATH_BUFFER_SIZE] = {};
    LoadedDll dll;
    const auto getPath = dll.Export<PFN_GetVexilonPath>("GetVexilonPath");
    ASSERT_NE(getPath, nullptr);
    EXPECT_EQ(getPath(path), 1) << prompt;
    EXPECT_STREQ(path, kInstalledProgram) << prompt;
    char registered[VX_PATH_BUFFER_SIZE] = {};
    DWORD size = sizeof registered;
    EXPECT_EQ(RegGetValueA(HKEY_CLASSES_ROOT, "Vexilon Sign\\shell\\open\\command", nullptr,
                           RRF_RT_REG_SZ, nullptr, registered, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(registered, "C:\\Program Files\\Vexilon\\Vexilon.exe \"%1\"")
        << "the document quoted, so that a path with blanks stays one argument";
    const DoctorReport mended = RunDoctor(scratch);
    EXPECT_EQ(mended.Status("registration"), "ok") << mended.output;
    ForgetStarts();
  }
}

// ---- Damaged version resources ----------------------------------------------------------

// The stand-in's program file and where its version block and some of its nodes start,
// found by their UTF-16 names.
class StandinBytes {
 public:
  StandinBytes() {
    EXPECT_TRUE(systemtest::ReadWholeFile(StandinPath(), &bytes_));
    block_ = NodeNamed("VS_VERSION_INFO", 0);
  }
  // The file with the 16-bit word `word` (0 its length, 1 its value's length) of the node
  // of that name ("" for the root) set to value.
  std::string Patched(const char* node, std::size_t word, std::uint16_t value) const {
    const std::size_t at = (node[0] == '\0' ? block_ : NodeNamed(node, block_)) + 2 * word;
    std::string copy = bytes_;
    copy[at] = static_cast<char>(value & 0xFF);
    copy[at + 1] = static_cast<char>(value >> 8);
    return copy;
  }
  // The file with its resource directory (the optional header's resource table) far past
  // the end of the image.
  std::string ResourcesOutsideImage() const { return FarAwayAt(ResourceTable()); }
  // The file with the address in its version resource's data entry far past the end of the
  // image.
  std::string VersionDataOutsideImage() const { return FarAwayAt(VersionDataEntry()); }

 private:
  // Where the PE header's parts are.
  static constexpr std::size_t kNewHeaderOffset = 0x3C;
  static constexpr std::size_t kOptionalHeaderOffset = 24;  // after "PE\0\0" and the file header
  static constexpr std::uint32_t kPe32PlusMagic = 0x20B;
  static constexpr std::size_t kPe32Directories = 96;
  static constexpr std::size_t kPe32PlusDirectories = 112;
  static constexpr std::size_t kResourceDirectory = 2;
  static constexpr std::size_t kDirectorySize = 8;
  static constexpr std::uint32_t kFarAway = 0x7FFFFFF0;

  static constexpr std::size_t kSectionHeaderSize = 40;
  static constexpr std::uint32_t kVersionType = 16;
  static constexpr std::uint32_t kSubdirectory = 0x80000000u;

  std::string FarAwayAt(std::size_t at) const {
    std::string copy = bytes_;
    for (std::size_t i = 0; i < 4; ++i) copy[at + i] = static_cast<char>(kFarAway >> 8 * i);
    return copy;
  }
  std::size_t ResourceTable() const {
    const std::size_t optional = DWordAt(kNewHeaderOffset) + kOptionalHeaderOffset;
    const bool plus = WordAt(optional) == kPe32PlusMagic;
    return optional + (plus ? kPe32PlusDirectories : kPe32Directories) +
           kResourceDirectory * kDirectorySize;
  }
  // Where the data entry of the first version resource lies in the file: from the resource
  // directory, type 16, its first name, that name's first language.
  std::size_t VersionDataEntry() const {
    const std::size_t headers = DWordAt(kNewHeaderOffset);
    const std::uint32_t address = DWordAt(ResourceTable());
    const std::size_t sections = headers + kOptionalHeaderOffset + WordAt(headers + 20);
    std::size_t start = 0;
    for (std::size_t i = 0; i < WordAt(headers + 6); ++i) {
      const std::size_t section = sections + i * kSectionHeaderSize;
      const std::uint32_t from = DWordAt(section + 12);
      if (address >= from && address < from + DWordAt(section + 16)) {
        start = DWordAt(section + 20) + (address - from);
      }
    }
    EXPECT_NE(start, 0u) << "the resource section";
    const auto firstEntry = [this, start](std::size_t directory, std::uint32_t id) {
      const std::size_t count = WordAt(start + directory + 12) + WordAt(start + directory + 14);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = start + directory + 16 + 8 * i;
        if (id == 0 || DWordAt(entry) == id) return DWordAt(entry + 4) & ~kSubdirectory;
      }
      ADD_FAILURE() << "no resource entry " << id;
      return std::uint32_t{0};
    };
    return start + firstEntry(firstEntry(firstEntry(0, kVersionType), 0), 0);
  }

  std::uint32_t WordAt(std::size_t at) const {
    return static_cast<unsigned char>(bytes_[at]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at + 1])) << 8;
  }
  std::uint32_t DWordAt(std::size_t at) const { return WordAt(at) | WordAt(at + 2) << 16; }

  std::size_t NodeNamed(const char* name, std::size_t from) const {
    std::string wide;
    for (const char* c = name; *c != '\0'; ++c) wide += std::string(1, *c) + '\0';
    const std::size_t at = bytes_.find(wide + std::string(2, '\0'), from);
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? from : at - 6;  // after the node's three words
  }

  std::string bytes_;
  std::size_t block_ = 0;
};

struct DamageCase {
  const char* name;
  std::string program;                  // the damaged file's bytes
  std::vector<const char*> doctorSays;  // in the program check
};

TEST_F(HostileInstallation, ALyingVersionResourceTakesNeitherTheHostNorTheDoctorDown) {
  const StandinBytes standin;
  constexpr char kDamaged[] = "the program's version resource is damaged: ";
  const DamageCase cases[] = {
      {"the root longer than the resource",
       standin.Patched("", 0, 0xFFFF),
       {kDamaged, "its root's length, 65535 bytes"}},
      {"a child longer than its parent",
       standin.Patched("StringFileInfo", 0, 0x2000),
       {kDamaged, "the length of the node at byte", ", 8192 bytes, is more than"}},
      {"a name unterminated in its node",
       standin.Patched("FileVersion", 0, 12),
       {kDamaged, "does not end within the node's length, 12 bytes"}},
      {"a text longer than its node",
       standin.Patched("FileVersion", 1, 0x7FFF),
       {kDamaged, "the length of the value of the node at byte", ", 65534 bytes, is more than"}},
      {"the translation longer than its node",
       standin.Patched("Translation", 1, 0x100),
       {kDamaged, "the length of the value of the node at byte", ", 256 bytes, is more than"}},
      {"the resource directory pointing outside the image",
       standin.ResourcesOutsideImage(),
       {kDamaged, "the address of its resource directory at byte", "0x7FFFFFF0, lies in no"}},
      {"the version's data entry pointing outside the image",
       standin.VersionDataOutsideImage(),
       {kDamaged, "its data entry at byte", "at address 0x7FFFFFF0, outside the program's"}},
  };
  const ScratchDirectory scratch;
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = scratch.Path() + std::to_string(&c - cases);
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string program = folder + "\\Vexilon.exe";
    ASSERT_TRUE(systemtest::WriteWholeFile(program, c.program));
    Registration registration(program + " %1");

    std::string output;
    const int exitCode = systemtest::RunProgram(
        "\"" + BinDirectory() + "vexilon-minimal-host.exe\"", folder + "\\host.txt", &output);
    EXPECT_EQ(exitCode, 0) << "0 returned with every heap valid, 1 a heap damaged; a fault's "
                              "code otherwise\n"
                           << output;
    EXPECT_EQ(output, "HasError=1\r\nErrorMessage=" + NotFound(program) + "\r\n");
    EXPECT_FALSE(StandinStarted()) << "a translation started a program without a version";

    const DoctorReport report = RunDoctor(scratch);
    EXPECT_TRUE(report.exitCode == kDoctorOk || report.exitCode == kDoctorFailed)
        << report.exitCode << "\n"
        << report.output;
    EXPECT_EQ(report.Status("program"), "FAIL") << report.output;
    const std::string text = report.Text("program");
    for (const char* says : c.doctorSays) EXPECT_TRUE(Contains(text, says)) << text;
    EXPECT_TRUE(Contains(text, "\nReinstall Vexilon: ") && Contains(text, "'" + program + "'"))
        << text;
    EXPECT_EQ(report.Command("program"), "") << "no command mends a damaged file";
    ForgetStarts();  // RunVexilon would start it: the doctor watched it start
  }
}

}  // namespace

namespace {

// ---- Crafted program files ---------------------------------------------------------------

// The version block of the stand-in whose FileVersion is 2.5 (refused as too old, so that
// nothing is started), as its file holds it.
std::string OldStandinBlock() {
  std::string bytes;
  EXPECT_TRUE(systemtest::ReadWholeFile(StandinPath("2.5"), &bytes));
  std::string name;
  for (const char c : std::string("VS_VERSION_INFO")) name += std::string(1, c) + '\0';
  const std::size_t at = bytes.find(name);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos || at < 6) return "";
  const std::size_t start = at - 6;
  const std::size_t length = static_cast<unsigned char>(bytes[start]) |
                             static_cast<std::size_t>(static_cast<unsigned char>(bytes[start + 1]))
                                 << 8;
  return bytes.substr(start, length);
}

struct CraftedCase {
  const char* name;
  std::string program;
  bool old;  // the version 2.5 is read (else no version: damaged, or none)
};

std::vector<CraftedCase> CraftedFiles() {
  using fake::PatchDWord;
  using fake::PatchWord;
  const std::string block = OldStandinBlock();
  const fake::NeImageLayout ne = fake::NeLayout();
  const fake::PeImageLayout pe = fake::PeLayout();
  const fake::PeImageLayout plus = fake::PeLayout(true);
  const auto neWith = [&](std::size_t at, std::uint16_t word) {
    std::string bytes = fake::NeImageBytes(block);
    PatchWord(bytes, at, word);
    return bytes;
  };
  const auto peWith = [&](std::size_t at, std::uint32_t value, bool wide = false,
                          std::uint32_t languages = 1) {
    std::string bytes = fake::PeImageBytes(block, wide, languages);
    if (at != 0) PatchDWord(bytes, at, value);
    return bytes;
  };
  std::string neTypesNotEnded = neWith(ne.versionType, 0x8005);
  PatchWord(neTypesNotEnded, ne.endOfTypes, 0x8004);
  std::string rawOneMore = peWith(0, 0, true);
  const auto rawSize = [&rawOneMore](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(rawOneMore[at + i])) << 8 * i;
    }
    return value;
  };
  PatchDWord(rawOneMore, plus.resourceVirtualSize, rawSize(plus.resourceRawSize) - 1);
  std::string sections = peWith(0, 0);
  PatchWord(sections, pe.sectionCount, 0xFFFF);
  std::string root = peWith(0, 0);
  PatchWord(root, pe.rootIdCount, 0xFFFF);
  return {
      {"a sound 16-bit file", fake::NeImageBytes(block), true},
      {"a 16-bit file whose first type has 65,535 names", neWith(ne.firstType + 2, 0xFFFF), false},
      {"a 16-bit file whose version type has one name too many", neWith(ne.versionCount, 2), false},
      {"a 16-bit file whose types do not end in its table", neTypesNotEnded, false},
      {"a 16-bit file whose alignment shift is 40", neWith(ne.resourceTable, 40), false},
      {"a section one byte into the one before it", peWith(pe.codeSection + 8, 0x1001), false},
      {"a 64-bit file whose resource section's raw size is one more than its virtual size",
       rawOneMore, true},
      {"36 languages", peWith(0, 0, false, 36), true},
      {"a root of 4,000 types 16, each with 4,000 names", fake::SquareDirectoryImage(4000), false},
      {"the version type's directory is the root itself", peWith(pe.typeEntry + 4, 0x80000000),
       false},
      {"65,535 sections", sections, false},
      {"a root of 65,535 entries", root, false},
  };
}

// Each crafted file as the registered program: a host without handlers of its own gets a
// defined answer with every heap sound, and the doctor a report, in a few seconds all
// together.
TEST_F(HostileInstallation, NoCraftedProgramFileTakesTheHostOrTheDoctorDown) {
  const ScratchDirectory scratch;
  const std::string program = scratch.Path() + "Vexilon.exe";
  Registration registration(program + " %1");
  for (const CraftedCase& c : CraftedFiles()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(systemtest::WriteWholeFile(program, c.program));
    std::string output;
    const int exitCode = systemtest::RunProgram(
        "\"" + BinDirectory() + "vexilon-minimal-host.exe\"", scratch.Path() + "host.txt", &output);
    EXPECT_EQ(exitCode, 0) << "0 returned with every heap valid, 1 a heap damaged; a fault's "
                              "code otherwise\n"
                           << output;
    const std::string old =
        "The installed version of Vexilon Version 2.50 does not have the ability to translate.";
    EXPECT_TRUE(Contains(output, c.old ? old : NotFound(program))) << output;
    EXPECT_FALSE(StandinStarted());

    const DoctorReport report = RunDoctor(scratch);
    EXPECT_TRUE(report.exitCode == kDoctorOk || report.exitCode == kDoctorFailed)
        << report.exitCode << "\n"
        << report.output;
    EXPECT_EQ(report.Status("program"), "FAIL") << report.output;
    ForgetStarts();
  }
}

}  // namespace
