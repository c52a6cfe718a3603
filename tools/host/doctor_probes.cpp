// vexhost doctor: the probes. Each asks the logic what the DLL finds at one step, or reads
// what the logic has no reader for, and fills its part of Findings; none judges.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "application/launcher.h"
#include "doctor.h"
#include "generated/dll_exports.h"
#include "generated/version.h"
#include "numbers/parse.h"
#include "temp_files/temp_file.h"
#include "translation/transmission_file.h"

namespace doctor {
namespace {

using application::ProgramLocation;
using application::RegistrationSource;

// The longest environment variable's value.
constexpr DWORD kLongestVariable = 32767;

std::string FullPath(const char* name) {
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(name, sizeof full, full, nullptr);
  return length > 0 && length < sizeof full ? std::string(full) : std::string(name);
}

void ProbeDll(Findings& f) {
  const HMODULE module = f.dll->module;
  char path[MAX_PATH] = {};
  const DWORD length = module != nullptr ? GetModuleFileNameA(module, path, sizeof path) : 0;
  const bool byName = std::strpbrk(f.dll->name, "\\/:") == nullptr;
  f.dllNamedByPath = !byName;
  f.dllFile = length > 0 && length < sizeof path ? std::string(path)
              : byName                           ? OwnFolder() + f.dll->name
                                                 : FullPath(f.dll->name);
  f.dllAttributes = GetFileAttributesA(f.dllFile.c_str());
  f.dllVersion = application::ProbeVersion(f.dllFile.c_str());
  const std::string beside = OwnFolder() + "VexilonDll.dll";
  const application::ImageCheck image = application::ProbeVersion(beside.c_str()).image;
  if (KindOf(image) == (kIs64Bit ? ProgramKind::Windows64 : ProgramKind::Windows32) &&
      image.library && _stricmp(beside.c_str(), f.dllFile.c_str()) != 0) {
    f.dllBeside = beside;
  }
  if (module == nullptr) return;
  for (const char* name : kDllExports) {
    if (GetProcAddress(module, name) != nullptr) continue;
    f.missingExports += (f.missingExports.empty() ? "" : ", ") + std::string(name);
  }
  f.getPath = ResolveExport<PFN_GetVexilonPath>(module, "GetVexilonPath", true);
  f.atof = ResolveExport<PFN_vxAtoF>(module, "vxAtoF", true);
  f.fontBase = ResolveExport<PFN_GetBaseVexilonFontNumberForMicroStation>(
      module, "GetBaseVexilonFontNumberForMicroStation", true);
  f.translate = ResolveExport<PFN_GetVexilonTranslation>(module, "GetVexilonTranslation", true);
}

bool SameRegistration(const ProgramLocation& a, const ProgramLocation& b) {
  return a.status == b.status && a.type == b.type && a.valueBytes == b.valueBytes &&
         std::strcmp(a.commandLine, b.commandLine) == 0;
}

// The default value of root\subKey as the registry holds it, whatever its length (the DLL
// reads at most 512 bytes of it), and its type (REG_NONE when there is none).
std::string RegistryValue(HKEY root, const char* subKey, DWORD* type) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  DWORD size = 0;
  std::string value;
  if (RegQueryValueExA(key, nullptr, nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
    value.assign(size, '\0');
    if (RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&value[0]),
                         &size) != ERROR_SUCCESS) {
      size = 0;
    }
    value.resize(std::min<std::size_t>(size, std::strlen(value.c_str())));
  }
  RegCloseKey(key);
  return value;
}

void ProbeRegistration(Findings& f) {
  f.location = application::LocateProgram();
  f.machineClasses = application::LocateProgram(RegistrationSource::MachineClasses);
  f.userClasses = application::LocateProgram(RegistrationSource::UserClasses);
  f.compareViews = !kIs64Bit && Is64BitWindows();
  if (f.compareViews) f.view64 = application::LocateProgram(RegistrationSource::ClassesRoot64Bit);
  const bool seen = f.location.status != application::RegistrationStatus::NoKey;
  const bool user = f.userClasses.status != application::RegistrationStatus::NoKey;
  const bool machineAlike = f.machineClasses.status != application::RegistrationStatus::NoKey &&
                            SameRegistration(f.machineClasses, f.location);
  f.fromUser = seen && user && SameRegistration(f.userClasses, f.location) &&
               (!machineAlike || !UnderWine());  // Wine 8 does not show the user's there
  f.rawValue = seen ? RegistryValue(HKEY_CLASSES_ROOT, application::kRegistrationKey, &f.rawType)
                    : RegistryValue(HKEY_CURRENT_USER, application::kClassesSubKey, &f.rawType);
  if (f.location.Found()) {
    for (const std::string& name : VariablesIn(f.location.path)) {
      f.variables += (f.variables.empty() ? "%" : ", %") + name + "%";
      if (Variable(name.c_str()).empty()) {
        f.unsetVariables += (f.unsetVariables.empty() ? "%" : ", %") + name + "%";
      }
    }
    f.otherKindPath = OtherKindPath(f.location);
    f.otherKindReaches = !f.otherKindPath.empty() && IsFile(f.otherKindPath.c_str());
  }
}

// The short form of a path too long for the ANSI functions, "" when there is none of at
// most MAX_PATH - 1 characters.
std::string ShortFormOfLongPath(const char* path) {
  const int count = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (count <= 0) return std::string();
  std::wstring wide(L"\\\\?\\");
  wide.resize(4 + static_cast<std::size_t>(count));
  MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[4], count);
  std::vector<wchar_t> shortForm(kLongestVariable);
  const DWORD length =
      GetShortPathNameW(wide.c_str(), shortForm.data(), static_cast<DWORD>(shortForm.size()));
  if (length <= 4 || length >= shortForm.size()) return std::string();
  char ansi[MAX_PATH] = {};
  const std::uint32_t spelt = platform::SpellInAnsi(
      reinterpret_cast<const platform::WideChar*>(shortForm.data() + 4), ansi, sizeof ansi);
  return spelt != 0 ? std::string(ansi) : std::string();
}

void ProbeProgram(Findings& f) {
  // What a translation does with it, by the DLL's own steps.
  f.decision = translation::DecideProgram(f.location);
  if (!f.location.Found()) return;
  const char* path = f.location.path;
  if (!f.location.NamesProgram()) {  // by the DLL's rule, nothing is looked for by it
    f.atPath = Findings::AtPath::Unspellable;
    return;
  }
  const DWORD attributes = GetFileAttributesA(path);
  f.atPath = !application::IsFullyQualifiedPath(path)  ? Findings::AtPath::NotFull
             : std::strlen(path) >= MAX_PATH           ? Findings::AtPath::TooLong
             : attributes == INVALID_FILE_ATTRIBUTES   ? Findings::AtPath::Nothing
             : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Findings::AtPath::Folder
                                                       : Findings::AtPath::File;
  if (f.atPath == Findings::AtPath::TooLong) f.shortPath = ShortFormOfLongPath(path);
}

void ProbeRunningCopy(Findings& f) {
  const application::RunningCopy copy = application::FindRunningCopy();
  f.window = static_cast<HWND>(copy.window);
  f.answers = copy.answers;
  if (f.window == nullptr) return;
  GetWindowThreadProcessId(f.window, &f.windowProcess);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, f.windowProcess);
  if (process != nullptr) {
    char image[MAX_PATH] = {};
    DWORD length = sizeof image;
    if (QueryFullProcessImageNameA(process, 0, image, &length)) f.windowImage = FromAnsi(image);
    CloseHandle(process);
  }
  f.minimised = IsIconic(f.window) != 0;
  f.visible = IsWindowVisible(f.window) != 0;
}

// A variable of this process's environment, however long; "" when it is not set.
std::wstring WideVariable(const wchar_t* name) {
  std::vector<wchar_t> value(kLongestVariable + 1);
  const DWORD length = GetEnvironmentVariableW(name, value.data(), kLongestVariable + 1);
  return length > 0 && length <= kLongestVariable ? value.data() : std::wstring();
}

// A value of the user's environment in the registry, expanded; "" when there is none.
std::wstring UserEnvironmentValue(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value;
  // A REG_EXPAND_SZ value comes expanded, as REG_SZ.
  const LONG read =
      RegGetValueW(HKEY_CURRENT_USER, L"Environment", name, RRF_RT_REG_SZ, nullptr, value, &size);
  return read == ERROR_SUCCESS ? value : std::wstring();
}

// A folder of the user's the DLL can use for its temporary files, other than the one in use
// (ANSI, without a trailing backslash): a full path that exists, that the ANSI code page
// spells and that leaves room for a temporary file's name; "" when there is none. raw is the
// variable GetTempPath took it from, as the environment holds it.
std::string UsableUserTempFolder(const Findings& f, std::wstring raw) {
  raw.erase(std::remove(raw.begin(), raw.end(), L'"'), raw.end());
  const std::wstring profile = WideVariable(L"USERPROFILE");
  for (std::wstring folder :
       {raw, UserEnvironmentValue(L"TMP"), UserEnvironmentValue(L"TEMP"),
        WideVariable(L"LOCALAPPDATA") + L"\\Temp", profile + L"\\AppData\\Local\\Temp",
        profile + L"\\Local Settings\\Temp", profile + L"\\Temp"}) {
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    char ansi[platform::kTempDirectoryCapacity] = {};
    const std::size_t length = platform::SpellInAnsi(
        reinterpret_cast<const platform::WideChar*>(folder.c_str()), ansi, sizeof ansi);
    const DWORD attributes = GetFileAttributesA(ansi);
    if (length == 0 || !application::IsFullyQualifiedPath(ansi) ||
        !temp_files::FitsTempFileName(length + 1) || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        _stricmp((std::string(ansi) + "\\").c_str(), f.tempDirectory) == 0) {
      continue;
    }
    return ansi;
  }
  return std::string();
}

// A transmission file made, written and deleted in the temporary directory, as the DLL
// makes, writes and deletes its own.
void TryTransmissionFile(Findings& f) {
  translation::TransmissionFile trial;
  const numbers::Binary64 one = numbers::ConstantBits(1.0);
  f.readiness = trial.Prepare("C:\\doctor.vxn", one, one);
  f.trialError = trial.Error();
  using Readiness = translation::TransmissionFile::Readiness;
  if (f.readiness == Readiness::NotWritten) f.trial = Findings::Trial::NotWritten;
  if (f.readiness == Readiness::NoFile) f.trial = Findings::Trial::NoFile;
  if (f.readiness != Readiness::Ready) return;
  f.trialName = trial.Name();
  f.trial = trial.Delete() ? Findings::Trial::Made : Findings::Trial::NotDeleted;
  f.trialError = trial.Error();
}

void ProbeTempDirectory(Findings& f) {
  f.tempStatus = temp_files::FindTempDirectory(f.tempDirectory, &f.tempSource);
  // GetTempPath takes the first of these that is set; then the Windows directory.
  std::wstring raw;
  for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
    raw = WideVariable(std::wstring(name, name + std::strlen(name)).c_str());
    if (raw.empty()) continue;
    f.tempVariable = name;
    f.tempRaw = FromWide(reinterpret_cast<const char16_t*>(raw.c_str()));
    break;
  }
  std::vector<wchar_t> whole(kLongestVariable);
  const DWORD length = GetTempPathW(static_cast<DWORD>(whole.size()), whole.data());
  if (length > 0 && length < whole.size()) {
    f.tempWhole = FromWide(reinterpret_cast<const char16_t*>(whole.data()));
  }
  const std::string directory = f.tempDirectory;
  f.tempAttributes = GetFileAttributesA(Unslashed(directory).c_str());
  if (directory.compare(0, 2, "\\\\") == 0) {
    const std::size_t server = directory.find('\\', 2);
    const std::size_t share =
        server != std::string::npos ? directory.find('\\', server + 1) : server;
    f.share = directory.substr(0, share);
    f.shareReachable = GetFileAttributesA((f.share + "\\").c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  TryTransmissionFile(f);
  f.usableFolder = UsableUserTempFolder(f, raw);
}

// Whether section of file has key, told apart from a key that holds the empty text: read
// with two defaults, only a key that is not there gives each.
bool HasProfileKey(const char* section, const char* key, const char* file) {
  char first[2] = {};
  char second[2] = {};
  GetPrivateProfileStringA(section, key, "0", first, sizeof first, file);
  GetPrivateProfileStringA(section, key, "1", second, sizeof second, file);
  return first[0] != '0' || second[0] != '1';
}

void ProbeFontBase(Findings& f) {
  using namespace services;
  f.fontBaseSetting = ReadFontBaseSetting();
  char windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  f.settingsFile =
      std::string(windows, length < sizeof windows ? length : 0) + "\\" + kSettingsFile;
  f.settingsExist = GetFileAttributesA(f.settingsFile.c_str()) != INVALID_FILE_ATTRIBUTES;
  f.fontBaseKey = f.settingsExist && HasProfileKey(kFontBaseSection, kFontBaseKey, kSettingsFile);
}

// ---- The cross-check: the loaded DLL's answers against the rules vexhost is built with; a
// DLL of another version, given with --dll, may answer otherwise.

std::string PathAnswer(int result, const char* path) {
  return result == 1 ? "'" + FromAnsi(path) + "'" : Format("%d (no path)", result);
}

Comparison ComparePath(PFN_GetVexilonPath getPath, const application::ProgramLocation& location) {
  char path[VX_PATH_BUFFER_SIZE] = {};
  const int result = getPath(path);
  path[sizeof path - 1] = '\0';  // whatever the DLL wrote, read within the buffer
  const bool same =
      (result == 1) == location.Found() && (result != 1 || std::strcmp(path, location.path) == 0);
  return {"GetVexilonPath", PathAnswer(result, path),
          location.Found() ? PathAnswer(1, location.path) : PathAnswer(0, ""), same};
}

Comparison CompareFontBase(PFN_GetBaseVexilonFontNumberForMicroStation fontBase,
                           const services::FontBaseSetting& setting) {
  const int value = fontBase();
  return {"GetBaseVexilonFontNumberForMicroStation", Format("%d", value),
          Format("%d", setting.value), value == setting.value};
}

// vxAtoF of the version text (as the version probe keeps it for showing), against the
// logic's parse of the same text.
Comparison CompareAtoF(PFN_vxAtoF atof, const char* text) {
  const double answered = atof(text);
  const numbers::Binary64 parsed = numbers::ParseDecimal(text);
  double expected;
  std::memcpy(&expected, &parsed, sizeof expected);
  return {"vxAtoF('" + FromAnsi(text) + "')", ShortestText(answered), ShortestText(expected),
          numbers::BitsAt(answered) == parsed};
}

// The loaded DLL's answers against the rules'.
std::vector<Comparison> CrossCheck(const Findings& f) {
  std::vector<Comparison> comparisons;
  if (f.getPath != nullptr) comparisons.push_back(ComparePath(f.getPath, f.location));
  if (f.fontBase != nullptr) comparisons.push_back(CompareFontBase(f.fontBase, f.fontBaseSetting));
  const application::ProgramVersion& version = f.decision.version;
  if (f.atof != nullptr && version.status == application::VersionStatus::Read) {
    comparisons.push_back(CompareAtoF(f.atof, version.text));
  }
  return comparisons;
}

// A real translation of the document through the DLL, timed.
void ProbeTranslation(Findings& f) {
  TranslationRequest request = {};
  std::strncpy(request.FileIn, f.options.document, sizeof request.FileIn - 1);
  request.DrawingScale = kDefaultDrawingScale;
  request.TextSize = kDefaultTextSize;
  const auto start = std::chrono::steady_clock::now();
  f.translationResult = f.translate(&request);
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  f.translationSeconds = taken.count();
  // The DLL terminates what it writes; the host's record is read within its fields anyway.
  request.FileOut[sizeof request.FileOut - 1] = '\0';
  request.ErrorMessage[sizeof request.ErrorMessage - 1] = '\0';
  f.translation = request;
  const char* out = request.FileOut;
  f.fileOutExists = out[0] != '\0' && GetFileAttributesA(out) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::string OwnFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  const std::string own = length > 0 && length < sizeof path ? path : "";
  return own.substr(0, own.find_last_of('\\') + 1);
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool Is64BitWindows() {
  BOOL wow64 = FALSE;
  return kIs64Bit || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
}

const Verdict* Findings::VerdictOf(const char* check) const {
  for (const Verdict& verdict : verdicts) {
    if (std::strcmp(verdict.check, check) == 0) return &verdict;
  }
  return nullptr;
}

void ProbeAll(Findings& f) {
  ProbeDll(f);
  ProbeRegistration(f);
  ProbeProgram(f);
  f.proposal = ProposeRegistration(f);
  ProbeRunningCopy(f);
  if (f.options.start && Startable(f)) f.start = ProbeStart(f.location.path);
  ProbeTempDirectory(f);
  ProbeFontBase(f);
  f.comparisons = CrossCheck(f);
  if (f.options.document != nullptr && f.translate != nullptr) ProbeTranslation(f);
}

}  // namespace doctor
