// vexhost doctor: an installation check that walks every step the DLL takes and says what
// it found and how to mend it. The checks ask the logic that vexhost is built with (the
// DLL's own sources, over the same Windows platform layer) what the DLL finds at each step,
// and read with the Windows API only what the logic has no reader for (a program file's
// header, a window's state, the settings file's key names). The cross-check calls the
// loaded DLL's exports and says whether that DLL answers as these rules do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VexilonDll.h"
#include "application/locator.h"
#include "application/version_probe.h"
#include "host.h"
#include "services/font_base.h"

namespace doctor {

enum class Status { Ok, Warn, Fail };

// One line of the report. Texts are UTF-8; fix is empty when the status is Ok.
struct Check {
  explicit Check(const char* checkName) : name(checkName) {}
  const char* name;  // "dll", "registration", ...
  Status status = Status::Ok;
  std::string found;
  std::string fix;
};

// What the checks share: the DLL as loaded and its exports (null when missing or when the
// DLL is not loaded), and what the logic finds by the rules vexhost is built with.
struct Findings {
  const DllLoad& dll;
  PFN_GetVexilonPath getPath = nullptr;
  PFN_vxAtoF atof = nullptr;
  PFN_GetBaseVexilonFontNumberForMicroStation fontBase = nullptr;
  PFN_GetVexilonTranslation translate = nullptr;
  // The registration as the DLL reads it (HKEY_CLASSES_ROOT), and the program path in it.
  application::ProgramLocation location = {};
  // The version resource of the program file at location.path; NoResource without a path.
  application::ProgramVersion version = {};
  // vexilon.ini's "Font Base", and the number the DLL makes of it.
  services::FontBaseSetting fontBaseSetting = {};

  // Why a step that needs the export is not known: "the DLL is not loaded" or "the DLL has
  // no NAME".
  std::string WithoutExport(const char* name) const {
    return dll.module == nullptr ? "the DLL is not loaded" : std::string("the DLL has no ") + name;
  }
};

// ---- The architecture ---------------------------------------------------------------------

// vexhost is built for the DLL's architecture, since a process loads a DLL of its own
// architecture only: "32-bit" or "64-bit", and the package that holds such a DLL ("win32",
// "win64"; VX_PACKAGE_ARCH comes from the build).
constexpr bool kIs64Bit = sizeof(void*) == 8;
constexpr const char* kBits = kIs64Bit ? "64-bit" : "32-bit";
constexpr const char* kPackageArch = VX_PACKAGE_ARCH;

// ---- The checks, in the order they are made ------------------------------------------

// The DLL's file, its FileVersion and its eight exports.
Check CheckDll(const Findings& findings);
// The registration under HKEY_CLASSES_ROOT, where it comes from, its value and the path
// the DLL takes from it.
Check CheckRegistration(const Findings& findings);
// The fix for a program path that is not a full path (IsFullyQualifiedPath), which the DLL
// neither reads nor starts: for one without a folder, the "reg add" command, to type at a
// command prompt, that registers the program by a full path in the classes the
// registration comes from; for another (a quoted one), where the registration check says.
std::string NotFullPathFix(const Findings& findings);
// The program file at the program path: kind, version, and whether a translation asks it.
// Needs GetVexilonPath (a DLL without it takes no path).
std::optional<Check> CheckProgram(const Findings& findings);
// A running copy's main window, and what RunVexilon would do.
Check CheckRunningCopy(const Findings& findings);
// The temporary directory, its limits, and a "VX" file made and deleted there.
Check CheckTempDirectory(const Findings& findings);
// vexilon.ini's "Font Base" and what the DLL returns for it.
Check CheckFontBase(const Findings& findings);
// Whether the loaded DLL's GetVexilonPath, GetBaseVexilonFontNumberForMicroStation and
// vxAtoF (of the program's FileVersion text) answer as the rules vexhost is built with.
// Needs at least one of these exports.
std::optional<Check> CrossCheck(const Findings& findings);
// A real translation of document (a full path) through the DLL. Needs
// GetVexilonTranslation.
std::optional<Check> CheckTranslation(const Findings& findings, const char* document);

// ---- Texts ------------------------------------------------------------------------------

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ANSI text (the system's code page: paths, registry values, the DLL's messages), and wide
// text (UTF-16, as the logic's platform::WideChar holds it), as UTF-8; length bounds the
// text when given.
std::string FromAnsi(const char* text);
std::string FromAnsi(const char* text, std::size_t length);
std::string FromWide(const char16_t* text);

// The text of a Windows error code, without its line end.
std::string ErrorText(DWORD error);

// text as one argument of a Windows command line (quoted, inner quotation marks and the
// backslashes before them escaped), for the commands a fix gives.
std::string CommandLineArgument(const std::string& text);

// "FileVersion '3.10' (string table 040904e4)", or what is missing, in UTF-8.
std::string DescribeFileVersion(const application::ProgramVersion& version);

// Which length of a damaged version block is wrong, and by how much: "its root's length,
// 65535 bytes, is more than the 1524 read"; or which number on the program file's path to
// its version resource is: "its data entry ... points outside the program's sections".
std::string DescribeDamage(const application::ProgramVersion& version);

// ---- Output -----------------------------------------------------------------------------

// The checks, one line each and a fix line under each warn and FAIL, in the ANSI code page
// (or as wide text on a console).
void PrintText(const Check* checks, std::size_t count);
// The checks as one JSON document (UTF-8).
void PrintJson(const Check* checks, std::size_t count);

}  // namespace doctor
