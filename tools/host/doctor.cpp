// vexhost doctor: the arguments, the run, --fix, and the exit code.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "doctor.h"

namespace doctor {
namespace {

bool ParseArguments(int argc, char** argv, Options* options) {
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    bool* flag = argument == "--json"      ? &options->json
                 : argument == "--start"   ? &options->start
                 : argument == "--fix"     ? &options->fix
                 : argument == "--dry-run" ? &options->dryRun
                                           : nullptr;
    if (flag != nullptr && !*flag) {
      *flag = true;
    } else if (argument == "--translate" && i + 1 < argc && options->document == nullptr) {
      options->document = argv[++i];
    } else {
      return false;
    }
  }
  return !options->dryRun || options->fix;
}

// The document's full path, of a file that is there.
bool FindDocument(const char* document, char (&full)[sizeof TranslationRequest::FileIn]) {
  if (!MakeFullPath(document, full, sizeof full)) return false;
  if (IsFile(full)) return true;
  std::fprintf(stderr, "vexhost: no sign document at %s\n", full);
  return false;
}

// What the run changed, for the banner (UTF-8).
std::string Changes(const Findings& f) {
  std::string text;
  if (f.start) {
    text = "started '" + FromAnsi(f.location.path) + "' as the DLL does, and ended what it started";
  }
  if (f.translation) {
    const char* out = f.translation->FileOut;
    text += (text.empty() ? "" : "; ") +
            ("asked the DLL to translate '" + FromAnsi(f.options.document) + "'") +
            (out[0] != '\0' ? " (which made '" + FromAnsi(out) + "')" : "");
  }
  return text.empty() ? "changed nothing (--start starts the program as the DLL does; --fix "
                        "applies the fixes that have a command)"
                      : text;
}

// Applies the actions of every verdict that is not ok, each once; says what each did.
std::vector<std::string> ApplyFixes(const std::vector<Verdict>& verdicts, bool dryRun) {
  std::vector<std::string> said;
  std::vector<std::string> done;
  for (const Verdict& v : verdicts) {
    if (v.status == Status::Ok || v.status == Status::NotChecked) continue;
    if (v.actions.empty()) {
      said.push_back(std::string(v.check) + ": not done, its fix has no command: " + v.fix);
      continue;
    }
    for (const Action& action : v.actions) {
      const std::string command = CommandOf({action});
      if (std::find(done.begin(), done.end(), command) != done.end()) continue;
      done.push_back(command);
      bool applied = false;
      said.push_back(std::string(v.check) + ": " +
                     (dryRun ? "would run: " + command : Apply(action, &applied)));
    }
  }
  return said;
}

int ExitCode(const DllLoad& dll, const std::vector<Verdict>& verdicts) {
  if (dll.module == nullptr) return kExitNoExport;
  const bool failed = std::any_of(verdicts.begin(), verdicts.end(),
                                  [](const Verdict& v) { return v.status == Status::Fail; });
  return failed ? kExitFailed : kExitOk;
}

// --fix: the verdicts before, what the fixes did (or would do), and the verdicts after.
int Fix(const DllLoad& dll, const Options& options, const std::vector<Verdict>& before) {
  const std::vector<std::string> said = ApplyFixes(before, options.dryRun);
  std::vector<Verdict> after = before;  // a dry run changes nothing
  if (!options.dryRun) {
    Findings again;
    again.options = options;
    again.options.document = nullptr;
    again.dll = &dll;
    ProbeAll(again);
    after = Judge(again);
  }
  if (options.json) {
    WriteJson("{\"before\": " + Json(before) + ",\n\"fixes\": " + Json(said) +
              (options.dryRun ? "" : ",\n\"after\": " + Json(after)) + "}");
    return ExitCode(dll, after);
  }
  PrintText(before, {"doctor: before the fixes:"});
  std::vector<std::string> banner;
  std::transform(said.begin(), said.end(), std::back_inserter(banner),
                 [](const std::string& line) { return "doctor: " + line; });
  if (options.dryRun) {
    for (const std::string& line : banner) std::printf("%s\n", line.c_str());
  } else {
    banner.push_back("doctor: after the fixes:");
    PrintText(after, banner);
  }
  return ExitCode(dll, after);
}

}  // namespace
}  // namespace doctor

int RunDoctor(const DllLoad& dll, int argc, char** argv) {
  using namespace doctor;
  Findings findings;
  Options& options = findings.options;
  if (!ParseArguments(argc, argv, &options)) return kExitUsage;
  char document[sizeof TranslationRequest::FileIn] = {};
  if (options.document != nullptr) {
    if (!FindDocument(options.document, document)) return kExitUsage;
    options.document = document;
    options.start = true;
  }
  findings.dll = &dll;
  ProbeAll(findings);
  const std::vector<Verdict> verdicts = Judge(findings);
  if (options.fix) return Fix(dll, options, verdicts);
  if (options.json) {
    WriteJson(Json(verdicts));
  } else {
    PrintText(verdicts, {"doctor: this run " + Changes(findings) + "."});
  }
  return ExitCode(dll, verdicts);
}
