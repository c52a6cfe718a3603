// vexhost doctor: the arguments, the order of the checks, the output and the exit code.
#include "doctor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "application/launcher.h"

namespace doctor {
namespace {

struct Arguments {
  const char* document = nullptr;  // --translate
  bool json = false;
};

bool ParseArguments(int argc, char** argv, Arguments* arguments) {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0 && !arguments->json) {
      arguments->json = true;
    } else if (std::strcmp(argv[i], "--translate") == 0 && i + 1 < argc &&
               arguments->document == nullptr) {
      arguments->document = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

template <class Pointer>
Pointer Lookup(const DllLoad& dll, const char* name) {
  if (dll.module == nullptr) return nullptr;
  return reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(dll.module, name)));
}

}  // namespace
}  // namespace doctor

int RunDoctor(const DllLoad& dll, int argc, char** argv) {
  using namespace doctor;
  Arguments arguments;
  if (!ParseArguments(argc, argv, &arguments)) return kExitUsage;

  // The application runs elsewhere: it needs the document's full path.
  char document[sizeof TranslationRequest::FileIn] = {};
  if (arguments.document != nullptr) {
    const DWORD length = GetFullPathNameA(arguments.document, sizeof document, document, nullptr);
    if (length == 0 || length >= sizeof document) {
      std::fprintf(stderr, "vexhost: the full path of %s does not fit in %u characters\n",
                   arguments.document, static_cast<unsigned>(sizeof document - 1));
      return kExitUsage;
    }
    const DWORD attributes = GetFileAttributesA(document);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      std::fprintf(stderr, "vexhost: no sign document at %s\n", document);
      return kExitUsage;
    }
  }

  Findings findings{dll};
  findings.getPath = Lookup<PFN_GetVexilonPath>(dll, "GetVexilonPath");
  findings.atof = Lookup<PFN_vxAtoF>(dll, "vxAtoF");
  findings.fontBase = Lookup<PFN_GetBaseVexilonFontNumberForMicroStation>(
      dll, "GetBaseVexilonFontNumberForMicroStation");
  findings.translate = Lookup<PFN_GetVexilonTranslation>(dll, "GetVexilonTranslation");
  // What a DLL of these sources finds, read once for all the checks.
  findings.location = application::LocateProgram();
  findings.machineClasses =
      application::LocateProgram(application::RegistrationSource::MachineClasses);
  findings.userClasses = application::LocateProgram(application::RegistrationSource::UserClasses);
  if (findings.location.Found()) {
    findings.version = application::ProbeVersion(findings.location.path);
  }
  findings.fontBaseSetting = services::ReadFontBaseSetting();
  findings.proposal = ProposeRegistration(findings);
  // The program's start, watched, where RunVexilon would start it (no copy runs) and where a
  // translation will.
  const bool copyRuns = FindWindowA(application::kMainWindowClass, nullptr) != nullptr;
  if (findings.getPath != nullptr && findings.location.Found() && IsFile(findings.location.path) &&
      (!copyRuns || arguments.document != nullptr)) {
    findings.startProbe = ProbeStart(findings.location.path);
  }

  std::vector<Check> checks;
  checks.push_back(CheckDll(findings));
  checks.push_back(CheckRegistration(findings));
  const std::optional<Check> program = CheckProgram(findings, checks.back());
  if (program) checks.push_back(*program);
  checks.push_back(CheckRunningCopy(findings, checks[1], program));
  checks.push_back(CheckTempDirectory(findings));
  checks.push_back(CheckFontBase(findings));
  if (std::optional<Check> crossCheck = CrossCheck(findings)) checks.push_back(*crossCheck);
  if (arguments.document != nullptr) {
    if (std::optional<Check> translation = CheckTranslation(findings, document, checks)) {
      checks.push_back(*translation);
    }
  }

  if (arguments.json) {
    PrintJson(checks.data(), checks.size());
  } else {
    PrintText(checks.data(), checks.size());
  }
  if (dll.module == nullptr) return kExitNoExport;
  const bool failed = std::any_of(checks.begin(), checks.end(),
                                  [](const Check& check) { return check.status == Status::Fail; });
  return failed ? kExitFailed : kExitOk;
}
