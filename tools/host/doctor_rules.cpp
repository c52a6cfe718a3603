// vexhost doctor: the table of rules. The checks are made in the order of their rows; each
// check's rows are tried in order, and the first whose condition holds on the findings gives
// the verdict. Texts name findings as {fields} (doctor_fields.cpp); a fix "=CHECK" is that
// check's fix, with its actions. A new failure is one new row above the check's last one,
// which always holds.
#include <algorithm>
#include <cstring>

#include "doctor.h"
#include "translation/transmission_file.h"

namespace doctor {
namespace {

using application::RegistrationStatus;
using application::VersionStatus;
using AtPath = Findings::AtPath;
using Trial = Findings::Trial;
using Outcome = StartProbe::Outcome;
using Spelling = temp_files::TempDirectorySpelling;
using TempStatus = temp_files::TempDirectoryStatus;

struct Rule {
  const char* check;
  bool (*when)(const Findings&);
  Status status;
  const char* found;
  const char* fix = "";  // none when ok
  Actions (*actions)(const Findings&) = nullptr;
  const char* answer = "";  // what a translation answers for it
};

#define WHEN(condition) [](const Findings& f) { return static_cast<bool>(condition); }
#define ALWAYS [](const Findings&) { return true; }
#define DO(...) [](const Findings& f) { return Actions{__VA_ARGS__}; }

bool Has(const application::ProgramLocation& l) { return l.status != RegistrationStatus::NoKey; }
bool Loaded(const Findings& f) { return f.dll->module != nullptr; }
const application::ProgramVersion& Version(const Findings& f) { return f.decision.version; }
ProgramKind Kind(const Findings& f) { return KindOf(Version(f).image); }
bool Asked(const Findings& f) {
  return f.decision.outcome == translation::ProgramDecision::Outcome::MayAsk;
}
bool FontBaseCanonical(const Findings& f) {
  return Format("%d", f.fontBaseSetting.value) == f.fontBaseSetting.text;
}
bool FontBaseHex(const Findings& f) {
  const char* text = f.fontBaseSetting.text;
  return text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && std::strlen(text) > 2 &&
         std::strspn(text + 2, "0123456789abcdefABCDEF") == std::strlen(text + 2);
}
bool FontBaseDigitsOnly(const Findings& f) {
  const char* text = f.fontBaseSetting.text;
  const std::size_t sign = text[0] == '-' || text[0] == '+' ? 1 : 0;
  return text[sign] != '\0' && std::strspn(text + sign, "0123456789") == std::strlen(text + sign);
}
bool TranslationRanOut(const Findings& f) {
  return std::strcmp(f.translation->ErrorMessage, translation::kRanOutMessage) == 0 ||
         f.translationSeconds >=
             translation::kPollLimit * translation::kPollPauseMilliseconds / 1000.0;
}

bool Alike(const Findings& f) {
  return std::all_of(f.comparisons.begin(), f.comparisons.end(),
                     [](const Comparison& c) { return c.same; });
}
// The earlier verdict, not ok, that foretells the translation's ErrorMessage.
const Verdict* Foretold(const Findings& f) {
  const std::string message = FromAnsi(f.translation->ErrorMessage);
  const auto cause = std::find_if(f.verdicts.begin(), f.verdicts.end(), [&](const Verdict& v) {
    return v.status != Status::Ok && !v.answer.empty() && v.answer == message;
  });
  return cause != f.verdicts.end() ? &*cause : nullptr;
}

Actions Proposed(const Findings& f) {
  const RegistrationProposal& p = f.proposal;
  if (p.basis == RegistrationProposal::Basis::None) return {};
  return {Action{Action::Kind::Register, p.classes, p.commandLine, p.expandable}};
}
Actions Reaching(const Findings& f) { return f.proposal.reachesProgram ? Proposed(f) : Actions{}; }
Actions SetTemp(const Findings& f) {
  if (f.usableFolder.empty()) return {};
  return {Action{Action::Kind::SetVariable, "TMP", f.usableFolder},
          Action{Action::Kind::SetVariable, "TEMP", f.usableFolder}};
}
// cmd's mkdir reads its argument itself, without a C runtime's rules: a folder with '%' in
// it has no command.
Actions MakeTempFolder(const Findings& f) {
  const std::string folder = Unslashed(f.tempDirectory);
  if (folder.find('%') != std::string::npos) return {};
  return {Action{Action::Kind::MakeFolder, "", folder}};
}
Actions EndCopy(const Findings& f) {
  Action end{Action::Kind::EndProcess, "", ""};
  end.process = f.windowProcess;
  end.force = !f.answers;
  return {end};
}

// clang-format off
const Rule kRules[] = {
    // ---- dll ------------------------------------------------------------------------------
    {"dll", WHEN(!Loaded(f) && f.dllAttributes != INVALID_FILE_ATTRIBUTES &&
                 (f.dllAttributes & FILE_ATTRIBUTE_DIRECTORY)), Status::Fail,
     "cannot load '{dll name}' ({load error}): '{dll file}' is a folder, not a DLL file",
     "Give --dll the full path of the VexilonDll.dll file that the host loads, not of a "
     "folder.{beside}"},
    {"dll", WHEN(!Loaded(f) && f.dll->error == ERROR_MOD_NOT_FOUND && !f.dllNamedByPath),
     Status::Fail, "cannot load '{dll name}' ({load error}): no VexilonDll.dll in '{own folder}' "
     "(vexhost's folder) nor on the system's search path",
     "Copy {dll package} into '{own folder}', beside vexhost.exe, or give vexhost --dll and the "
     "full path of the VexilonDll.dll that the host loads."},
    {"dll", WHEN(!Loaded(f) && f.dll->error == ERROR_MOD_NOT_FOUND &&
                 f.dllAttributes == INVALID_FILE_ATTRIBUTES), Status::Fail,
     "cannot load '{dll name}' ({load error}): there is no file at '{dll file}'",
     "Give --dll the full path of the VexilonDll.dll that the host loads: nothing is at "
     "'{dll file}' ({dll folder}).{beside}"},
    {"dll", WHEN(!Loaded(f) && f.dll->error == ERROR_MOD_NOT_FOUND), Status::Fail,
     "cannot load '{dll name}' ({load error}): the file is there, but Windows cannot find a DLL "
     "that it imports",
     "Replace '{dll file}' by {dll package}, which imports only Windows' own DLLs."},
    {"dll", WHEN(!Loaded(f) && f.dll->error == ERROR_BAD_EXE_FORMAT), Status::Fail,
     "cannot load '{dll name}' ({load error}): '{dll file}' is {dll kind}, and vexhost, like the "
     "host, is a {bits} program",
     "Use {dll package}: this file is not one.{beside} A DLL of the other kind goes with the "
     "vexhost.exe of its own package and a host of its own kind."},
    {"dll", WHEN(!Loaded(f)), Status::Fail,
     "cannot load '{dll name}' ({load error}): '{dll file}' is {dll kind}",
     "Replace '{dll file}' by {dll package}.{beside}"},
    {"dll", WHEN(!f.missingExports.empty()), Status::Fail,
     "'{dll file}': {dll version}, exports missing: {missing exports}",
     "Replace '{dll file}' by {dll package}: this file is another DLL, or an old one."},
    {"dll", ALWAYS, Status::Ok, "'{dll file}': {dll version}, all {export count} exports present"},

    // ---- registration ----------------------------------------------------------------------
    {"registration", WHEN(!Has(f.location) && Has(f.userClasses)), Status::Fail,
     "{classes key} does not exist, although the user's classes ({user classes}) hold it, "
     "{user value}: HKEY_CLASSES_ROOT does not show them here; a translation answers \"{answer}\"",
     "HKEY_CLASSES_ROOT shows only the machine's classes here. {mend}", Proposed,
     "{answer}"},
    {"registration", WHEN(!Has(f.location)), Status::Fail,
     "{classes key} does not exist; a translation answers \"{answer}\"",
     "Nothing registers the program. {register}", Reaching, "{answer}"},
    {"registration", WHEN(f.location.status == RegistrationStatus::Unreadable), Status::Fail,
     "{source}; the key has no default value; a translation answers \"{answer}\"",
     "The key has no default value. {register}", Reaching, "{answer}"},
    {"registration", WHEN(!f.location.Found()), Status::Fail,
     "{source}; {value}; GetVexilonPath answers 0: {too long}; a translation answers \"{answer}\"",
     "The DLL takes a command line of at most 511 characters, its variables expanded. {mend}",
     Proposed, "{answer}"},
    {"registration", WHEN(f.location.type == platform::ValueType::Other &&
                          f.rawType != REG_BINARY), Status::Fail,
     "{source}; {value}: a {raw type} value, which the DLL reads as the text of a command "
     "line; GetVexilonPath gives '{path}'",
     "The command line is stored as {raw type}, not as text. {mend}", Proposed},
    {"registration", WHEN(f.location.commandLine[0] == '"'), Status::Fail,
     "{found path}; the program path stands in quotation marks, which the DLL keeps",
     "The DLL keeps the quotation marks around the program path. {mend}", Proposed},
    {"registration", WHEN(Folderless(Unquoted(f.location.expanded))), Status::Fail,
     "{found path}; the registered program path has no folder from a drive or a share "
     "('{folderless}'): Windows would look for it in the current folder and the search path, "
     "where anyone may put a program of that name, so the DLL neither reads nor starts it",
     "The DLL takes the program by its full path only. {folderless fix}", Reaching},
    {"registration", WHEN(!f.variables.empty() && f.unsetVariables.empty()), Status::Fail,
     "{found path}; the path the DLL takes keeps {variables} unexpanded",
     "The DLL expands variables only in a REG_EXPAND_SZ value. {mend}", Proposed},
    {"registration", WHEN(!f.variables.empty()), Status::Fail,
     "{found path}; the path the DLL takes keeps {variables} unexpanded ({unset variables} not "
     "set for this user)",
     "{unset variables} is not set for this user. {register or set}", Reaching},
    {"registration", WHEN(!EndsWithExe(f.location.path)), Status::Warn,
     "{found path}; no \".exe\" in it: the DLL takes the whole command line as the path",
     "The DLL cuts the program path after its last \".exe\". {register}", Reaching},
    {"registration", WHEN(f.location.type == platform::ValueType::Other), Status::Warn,
     "{found path}; stored as {raw type}",
     "The DLL reads the value as text, but it is stored as another type. {mend}", Proposed},
    {"registration", WHEN(f.compareViews && !Has(f.view64)), Status::Warn,
     "{found path}; 64-bit Windows: the 64-bit view holds no command, but the DLL reads the "
     "32-bit view",
     "Register the program in the 64-bit view too, where 64-bit programs and reg.exe look: the "
     "DLL reads the 32-bit view, which holds {value}."},
    {"registration", WHEN(f.compareViews && std::strcmp(f.view64.commandLine,
                                                        f.location.commandLine) != 0),
     Status::Warn,
     "{found path}; 64-bit Windows: the 64-bit view holds '{view64}', but the DLL reads the "
     "32-bit view",
     "Register '{view64}' in the 32-bit view too, which the 32-bit DLL reads (at a command "
     "prompt run as administrator).",
     DO(Action{Action::Kind::Register, kMachineClasses, f.view64.commandLine,
               f.view64.type == platform::ValueType::ExpandableText, true})},
    {"registration", WHEN(!f.otherKindPath.empty() && !f.otherKindReaches), Status::Warn,
     "{found path}; a {other bits} host on this Windows takes '{other path}' from it, where no "
     "program file is",
     "{other variables} names another folder in a {other bits} host. {mend}", Proposed},
    {"registration", WHEN(std::strstr(f.location.commandLine, "%1") == nullptr), Status::Warn,
     "{found path}; the command line passes no \"%1\": the shell starts the program without the "
     "document that a user opens",
     "The shell hands the program the document's name as %1. {mend}", Proposed},
    {"registration", ALWAYS, Status::Ok, "{found path}{views}"},

    // ---- program ----------------------------------------------------------------------------
    {"program", WHEN(f.atPath == AtPath::NoPath), Status::Fail,
     "GetVexilonPath gives no program path to look at", "=registration"},
    {"program", WHEN(f.atPath == AtPath::NotFull), Status::Fail,
     "nothing at '{path}' for the DLL, which looks for the program by its full path only; a "
     "translation answers \"{answer}\"", "=registration", nullptr, "{answer}"},
    {"program", WHEN(f.atPath == AtPath::Unspellable), Status::Fail,
     "the ANSI code page spells neither the program path '{wide path}' nor a short path of it, "
     "so the DLL neither reads nor starts a program by '{path}', its best-fit spelling; a "
     "translation answers \"{answer}\"",
     "Install Vexilon in a folder whose name the ANSI code page can spell: Windows makes no "
     "short path of '{wide path}' here (or turn short names on for its volume, then install it "
     "again).", nullptr, "{answer}"},
    {"program", WHEN(f.atPath == AtPath::TooLong), Status::Fail,
     "'{path}' is {path length} characters long, more than the {longest path} of a path that "
     "Windows takes from the DLL; a translation answers \"{answer}\"",
     "The program path is too long. {short path fix}", Reaching, "{answer}"},
    {"program", WHEN(f.atPath == AtPath::Nothing), Status::Fail,
     "nothing at '{path}'; a translation answers \"{answer}\"", "{nothing fix}", Reaching,
     "{answer}"},
    {"program", WHEN(f.atPath == AtPath::Folder), Status::Fail,
     "'{path}' is a folder, not a program file; a translation answers \"{answer}\"",
     "{folder fix}", Reaching, "{answer}"},
    {"program", WHEN(Kind(f) == ProgramKind::NotWindows || Kind(f) == ProgramKind::Unreadable ||
                     Version(f).image.library), Status::Fail,
     "'{path}' is {program kind}, not a Windows program; a translation answers \"{answer}\"",
     "Reinstall Vexilon: '{path}' is not its program file.", nullptr, "{answer}"},
    {"program", WHEN(Version(f).status == VersionStatus::Damaged), Status::Fail,
     "'{path}': {program kind}, the program's version resource is damaged: {damage}; a "
     "translation answers \"{answer}\"",
     "Reinstall Vexilon: '{path}' is damaged, and the DLL reads no version from a version "
     "resource whose lengths do not hold together.", nullptr, "{answer}"},
    {"program", WHEN(!Asked(f) && Version(f).status == VersionStatus::Read &&
                     std::strchr(Version(f).text, ',') != nullptr), Status::Fail,
     "{program}, which the DLL reads as {version read}: it reads the number up to the first "
     "character that cannot continue it; a translation answers \"{answer}\"",
     "Install a build of Vexilon whose FileVersion is a decimal number above {gate} ('3.10', "
     "not '3, 10, 0, 0'): the DLL reads '{version text}' as {version read}, and asks only "
     "versions above {gate} to translate.", nullptr, "{answer}"},
    {"program", WHEN(!Asked(f) && Version(f).status == VersionStatus::Read &&
                     Version(f).version != application::kNoVersion), Status::Fail,
     "{program}; a translation answers \"{answer}\"",
     "Install a version of Vexilon above {gate}: the DLL reads the version {version read} from "
     "'{path}' and does not ask it to translate.", nullptr, "{answer}"},
    {"program", WHEN(!Asked(f)), Status::Fail,
     "{program}; a translation answers \"{answer}\"",
     "Reinstall Vexilon: the DLL reads no version from '{path}', and asks only versions above "
     "{gate} to translate.", nullptr, "{answer}"},
    {"program", WHEN(!Runs(Kind(f))), Status::Fail,
     "{program}, which this {windows bits} Windows cannot start: a translation answers "
     "\"{start failed}\", and RunVexilon starts nothing",
     "Install the Vexilon of this Windows' kind: {windows bits} Windows starts {runs here}.",
     nullptr, "{start failed}"},
    {"program", ALWAYS, Status::Ok, "{program}: above {gate}, so the DLL asks it to translate"},

    // ---- running-copy -----------------------------------------------------------------------
    {"running-copy", WHEN(f.window != nullptr && !f.answers), Status::Fail,
     "{copy} whose thread does not answer: RunVexilon leaves that copy as it is, and the user "
     "sees nothing",
     "End that copy of Vexilon (process {process}), which no longer answers; RunVexilon then "
     "starts the program anew.", EndCopy},
    {"running-copy", WHEN(f.window != nullptr && !f.visible && !f.minimised), Status::Warn,
     "{copy}, hidden: RunVexilon would bring it to the front, where nobody sees it",
     "End that copy of Vexilon (process {process}), then start it again.", EndCopy},
    {"running-copy", WHEN(f.window != nullptr && f.minimised), Status::Ok,
     "{copy}, minimised: RunVexilon would bring it to the front and restore it"},
    {"running-copy", WHEN(f.window != nullptr), Status::Ok,
     "{copy}, shown: RunVexilon would bring it to the front"},
    {"running-copy", WHEN(f.atPath == AtPath::NoPath), Status::Warn,
     "no window of the class \"{main class}\": RunVexilon would show the box \"{box}\"",
     "=registration"},
    {"running-copy", WHEN(f.atPath == AtPath::NotFull), Status::Warn,
     "no window of the class \"{main class}\": RunVexilon would start nothing, since '{path}' "
     "is no full path, and say nothing", "=registration"},
    {"running-copy", WHEN(!Startable(f)), Status::Warn,
     "no window of the class \"{main class}\": RunVexilon would try to start '{path}', which is "
     "no program this Windows starts, and fail without a word", "=program"},
    {"running-copy", ALWAYS, Status::Ok,
     "no window of the class \"{main class}\": RunVexilon would start '{path}'"},

    // ---- start ----------------------------------------------------------------------------
    {"start", WHEN(!Startable(f)),
     Status::NotChecked, "not started: there is no program file that this Windows starts",
     "=program"},
    {"start", WHEN(!f.start), Status::NotChecked,
     "not started: whether '{path}' stays up once started is known only by starting it, which "
     "this run does not",
     "Run vexhost doctor --start to start '{path}' as the DLL does (hidden, through the shell) "
     "and end it again."},
    {"start", WHEN(f.start->outcome == Outcome::NotStarted), Status::Fail,
     "{started}: a translation answers \"{start failed}\"",
     "Start '{path}' by hand to see why the shell cannot ({start error}).", nullptr,
     "{start failed}"},
    {"start", WHEN(f.start->outcome == Outcome::Exits), Status::Fail,
     "{started}: a translation waits its whole time for an answer, and RunVexilon shows nothing",
     "{why it ends}"},
    {"start", WHEN(f.start->outcome == Outcome::Unwatched), Status::NotChecked, "{started}",
     "Look whether '{path}' stays up once started: the shell gave no process to watch."},
    {"start", WHEN(!f.start->window), Status::Warn, "{started}",
     "See whether '{path}' is the Vexilon application: it makes no window of the class "
     "\"{main class}\", so RunVexilon finds no running copy and starts another each time."},
    {"start", ALWAYS, Status::Ok, "{started}"},

    // ---- temp-directory -------------------------------------------------------------------
    {"temp-directory", WHEN(f.tempRaw.find('"') != std::string::npos), Status::Fail,
     "{temp variable} is '{temp raw}', in quotation marks, which GetTempPath keeps as part of "
     "the folder's name: the DLL takes '{temp directory}'",
     "Set TMP and TEMP without quotation marks. {set temp}", SetTemp},
    {"temp-directory", WHEN(!f.tempRaw.empty() &&
                            !application::IsFullyQualifiedPath(f.tempRaw.c_str())), Status::Fail,
     "{temp variable} is '{temp raw}', a relative folder: GetTempPath takes it in the current "
     "folder, '{temp directory}' for vexhost here, another for each host that runs in another "
     "folder (a translation from the folder of a user's document looks there)",
     "Set TMP and TEMP to a full path, one for every host. {set temp}", SetTemp},
    {"temp-directory", WHEN(f.tempSource.spelling == Spelling::NoWideDirectory), Status::Fail,
     "GetTempPathW gives {temp whole}, longer than the {longest path} characters of a path, so "
     "the DLL finds no temporary directory: a translation answers \"{temp answer}\"",
     "The temporary directory is longer than the {temp limit} characters that temporary files "
     "allow. {set temp}", SetTemp, "{temp answer}"},
    {"temp-directory", WHEN(f.tempStatus == TempStatus::Missing &&
                            f.tempSource.spelling == Spelling::Exact), Status::Fail,
     "GetTempPathA gives no temporary directory that fits in {longest path} characters: the "
     "directory is '{temp wide}' (at most {temp limit} characters for temporary files), so the "
     "DLL finds none: a translation answers \"{temp answer}\"",
     "The temporary directory is too long in the ANSI code page. {set temp}", SetTemp,
     "{temp answer}"},
    {"temp-directory", WHEN(f.tempStatus == TempStatus::Missing), Status::Fail,
     "the ANSI code page cannot spell the directory, '{temp wide}', nor has it a short form that "
     "it can spell: the DLL finds no temporary directory, and a translation answers \"{temp answer}\"",
     "The ANSI code page cannot name the temporary directory. {set temp}", SetTemp, "{temp answer}"},
    {"temp-directory", WHEN(f.tempStatus == TempStatus::TooLong), Status::Fail,
     "{temp found}; at {temp length} characters it is too long for a temporary file's name, so "
     "the DLL makes none: a translation answers \"{temp answer}\", and a clipboard capture fails",
     "The temporary directory is {temp length} characters long, more than {temp limit}. "
     "{set temp}", SetTemp, "{temp answer}"},
    {"temp-directory", WHEN(f.tempAttributes != INVALID_FILE_ATTRIBUTES &&
                            !(f.tempAttributes & FILE_ATTRIBUTE_DIRECTORY)), Status::Fail,
     "{temp found}; '{temp folder}' is a file, not a folder: a translation answers \"{temp answer}\"",
     "The temporary directory names a file. {set temp}", SetTemp, "{temp answer}"},
    {"temp-directory", WHEN(!f.shareReachable), Status::Fail,
     "{temp found}; the share '{share}' cannot be reached: a translation answers \"{temp answer}\"",
     "The temporary directory is on a share that does not answer. {set temp}", SetTemp,
     "{temp answer}"},
    {"temp-directory", WHEN(f.tempAttributes == INVALID_FILE_ATTRIBUTES), Status::Fail,
     "{temp found}; '{temp folder}' does not exist: a translation answers \"{temp answer}\"",
     "Create the folder '{temp folder}'.",
     MakeTempFolder, "{temp answer}"},
    {"temp-directory", WHEN(f.trial == Trial::NoFile), Status::Fail,
     "{temp found}; no \"VX\" temporary file can be made in '{temp directory}' ({trial error}): "
     "a translation answers \"{temp answer}\"",
     "Give the user the right to create files in '{temp directory}', or point TMP and TEMP at "
     "a folder where they can. {set temp}", SetTemp, "{temp answer}"},
    {"temp-directory", WHEN(f.trial == Trial::NotWritten), Status::Fail,
     "{temp found}; a \"VX\" temporary file was made there, but a request cannot be written in "
     "it: a translation answers \"{temp answer}\"",
     "Give the user the right to write files in '{temp directory}', and room on its disk, or "
     "point TMP and TEMP at a folder where they can. {set temp}", SetTemp, "{temp answer}"},
    {"temp-directory", WHEN(f.trial == Trial::NotDeleted), Status::Warn,
     "{temp found}; a \"VX\" temporary file was made there, but cannot be deleted "
     "({trial error})",
     "Give the user the right to delete their files in '{temp directory}': '{trial name}' is "
     "left there."},
    {"temp-directory", ALWAYS, Status::Ok,
     "{temp found}; a \"VX\" transmission file was made, written and deleted there"},

    // ---- font-base --------------------------------------------------------------------------
    {"font-base", WHEN(!f.settingsExist), Status::Ok,
     "'{ini}' does not exist (the default is {font default}); the DLL returns {font value}"},
    {"font-base", WHEN(!f.fontBaseKey), Status::Ok,
     "'{ini}' has no \"{font key}\" in [{font section}] (the default is {font default}); the DLL "
     "returns {font value}"},
    {"font-base", WHEN(FontBaseCanonical(f)), Status::Ok, "{font found}"},
    {"font-base", WHEN(FontBaseHex(f)), Status::Warn,
     "{font found}: the DLL reads decimal digits only, and '{font text}' is hexadecimal",
     "Write the number in decimal, \"{font key}={font hex}\", in [{font section}] of '{ini}'."},
    {"font-base", WHEN(FontBaseDigitsOnly(f)), Status::Warn,
     "{font found}: '{font text}' does not fit in a 32-bit number, whose value the DLL wraps",
     "Write a base font number from -2147483648 to 2147483647 in [{font section}] of '{ini}'."},
    {"font-base", WHEN(f.fontBaseSetting.value == 0 &&
                       std::strpbrk(f.fontBaseSetting.text, "0123456789") == nullptr),
     Status::Warn, "{font found}: the DLL reads no number from it",
     "Write the base font number in decimal digits after \"{font key}=\" in [{font section}] of "
     "'{ini}', or remove the key for the default, {font default}."},
    {"font-base", ALWAYS, Status::Warn,
     "{font found}, reading only as far as the text makes a number",
     "Write the number alone, \"{font key}={font value}\", in [{font section}] of '{ini}'."},

    // ---- cross-check ----------------------------------------------------------------------
    {"cross-check", WHEN(!Loaded(f)), Status::NotChecked,
     "the DLL is not loaded, so its answers cannot be compared with the rules vexhost was "
     "built with", "=dll"},
    {"cross-check", WHEN(f.comparisons.empty()), Status::NotChecked,
     "the DLL has none of GetVexilonPath, GetBaseVexilonFontNumberForMicroStation and vxAtoF "
     "to compare", "=dll"},
    {"cross-check", WHEN(!Alike(f)), Status::Warn,
     "the DLL answers otherwise than the rules vexhost was built with: {differences}{alike}"
     "{not compared}",
     "Use the VexilonDll.dll and the vexhost.exe of one package: the other checks report what "
     "VexilonDll.dll {own version}, the version this vexhost was built with, does."},
    {"cross-check", ALWAYS, Status::Ok,
     "the DLL answers as the rules vexhost was built with: {alike list}{not compared}"},

    // ---- translation ----------------------------------------------------------------------
    {"translation", WHEN(f.translation->HasError != 0 && Foretold(f) != nullptr), Status::Fail,
     "{translated}", "=foretold"},
    {"translation", WHEN(TranslationRanOut(f)), Status::Fail,
     "{translated}; the wait ran out: {why no yes}", "{time out fix}"},
    {"translation", WHEN(f.translation->HasError != 0 &&
                         std::strcmp(f.translation->ErrorMessage,
                                     translation::kStartFailedMessage) == 0), Status::Fail,
     "{translated}", "The shell could not start '{path}'. Start it by hand to see why."},
    {"translation", WHEN(f.translation->HasError != 0 &&
                         std::strcmp(f.translation->ErrorMessage,
                                     translation::kNoMessageAnswer) == 0), Status::Fail,
     "{translated}",
     "Ask Vexilon's support why '{path}' marks its answer complete without an \"Error "
     "Message\"."},
    {"translation", WHEN(f.translation->HasError != 0), Status::Fail, "{translated}",
     "Mend what Vexilon's answer says: the ErrorMessage above is the application's own, about "
     "'{document}'."},
    {"translation", WHEN(!f.fileOutExists), Status::Warn, "{translated}",
     "Ask Vexilon's support why '{path}' answers with FileOut '{file out}', where there is no "
     "file."},
    {"translation", WHEN(f.translationResult == 0), Status::Warn, "{translated}",
     "Give the user the right to delete their files in '{temp directory}': the transmission "
     "file was left behind there."},
    {"translation", ALWAYS, Status::Ok, "{translated}"},
};
// clang-format on

Verdict Give(const Rule& rule, Findings& f) {
  Verdict verdict{rule.check, rule.status, Fill(rule.found, f), "", {}, Fill(rule.answer, f)};
  if (rule.fix[0] == '=') {
    const Verdict* same =
        std::strcmp(rule.fix, "=foretold") == 0 ? Foretold(f) : f.VerdictOf(rule.fix + 1);
    // What is not checked has nothing to mend of its own: the other check's fix, no command.
    if (same != nullptr) verdict.fix = same->fix;
    if (same != nullptr && rule.status != Status::NotChecked) verdict.actions = same->actions;
  } else {
    verdict.fix = Fill(rule.fix, f);
    if (rule.actions != nullptr) verdict.actions = rule.actions(f);
  }
  return verdict;
}

}  // namespace

std::vector<Verdict> Judge(Findings& f) {
  f.verdicts.clear();
  for (const Rule& rule : kRules) {
    const bool judged =
        !f.verdicts.empty() && std::strcmp(f.verdicts.back().check, rule.check) == 0;
    // The translation is checked only when one was asked for.
    const bool made = f.translation || std::strcmp(rule.check, "translation") != 0;
    if (!judged && made && rule.when(f)) f.verdicts.push_back(Give(rule, f));
  }
  return f.verdicts;
}

}  // namespace doctor
