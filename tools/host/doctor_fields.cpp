// vexhost doctor: the fields that the rules' texts name, each one text made from the
// findings (UTF-8), and Fill, which puts them in.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "application/launcher.h"
#include "doctor.h"
#include "generated/version.h"
#include "numbers/two_decimals.h"
#include "translation/transmission_file.h"
#include "translation/version_gate.h"

namespace doctor {
namespace {

using application::ProgramLocation;
using application::RegistrationStatus;
using temp_files::kLongestTempDirectory;
using Text = std::string;
using F = const Findings&;

Text Quote(const Text& utf8) { return "'" + utf8 + "'"; }
Text Number(std::size_t n) { return std::to_string(n); }

Text TypeName(DWORD type) {
  // By the registry's numbers: REG_SZ is 1, ... REG_MULTI_SZ 7, REG_QWORD 11.
  constexpr std::array<const char*, 12> kNames{
      {"REG_NONE", "REG_SZ", "REG_EXPAND_SZ", "REG_BINARY", "REG_DWORD", "REG_DWORD_BIG_ENDIAN",
       "REG_LINK", "REG_MULTI_SZ", "REG_RESOURCE_LIST", "REG_FULL_RESOURCE_DESCRIPTOR",
       "REG_RESOURCE_REQUIREMENTS_LIST", "REG_QWORD"}};
  return type < kNames.size() ? kNames[type] : "non-text";
}

// The value as found: "REG_SZ 'text' (43 characters)", or its size when it is not read.
Text DescribeValue(F f, const ProgramLocation& l) {
  const Text type = l.type == platform::ValueType::Other && &l == &f.location ? TypeName(f.rawType)
                    : l.type == platform::ValueType::Text                     ? "REG_SZ"
                    : l.type == platform::ValueType::ExpandableText           ? "REG_EXPAND_SZ"
                                                                              : "non-text";
  const Text expands =
      l.type == platform::ValueType::ExpandableText ? ", which the DLL expands" : "";
  if (l.status == RegistrationStatus::TooLong) {
    return type + " of " + Number(l.valueBytes) + " bytes" + expands;
  }
  return type + " " + Quote(FromAnsi(l.commandLine)) + " (" + Number(std::strlen(l.commandLine)) +
         " characters)" + expands;
}

Text Source(F f) {
  const bool hides = f.fromUser && f.machineClasses.status != RegistrationStatus::NoKey &&
                     std::strcmp(f.machineClasses.commandLine, f.userClasses.commandLine) != 0;
  return std::string("HKEY_CLASSES_ROOT\\") + application::kRegistrationKey + ", from the " +
         (f.fromUser ? "user's classes (" + Text(kUserClasses) + ")"
                     : "machine's classes (" + Text(kMachineClasses) + ")") +
         (hides ? ", which hide the machine's" : "");
}

// What the folder of path (ANSI) is to it: "the folder '...' does not exist", ...
std::string DescribeFolderOf(const char* path) {
  const std::string text = path;
  const std::size_t slash = text.find_last_of('\\');
  if (slash == std::string::npos) return "the path names no folder";
  const std::string folder = text.substr(0, slash);
  const std::string shown = FromAnsi(folder);
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "the folder '" + shown + "' does not exist";
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return "'" + shown + "' is a file, not a folder";
  }
  return "the folder '" + shown + "' holds no '" + FromAnsi(text.substr(slash + 1)) + "'";
}

Text InstallationPlaces() {
  Text places;
  for (const std::string& program : InstallationFolderPrograms()) {
    places += (places.empty() ? "'" : ", '") + FromAnsi(program) + "'";
  }
  return places.empty() ? "any program folder" : places;
}

Text InstallLead() {
  return "Install Vexilon, whose installer registers it; no program file is at " +
         InstallationPlaces() + ".";
}

// The proposal as a fix says it: "Register '...' as REG_EXPAND_SZ in the machine's classes
// (...): ...".
Text DescribeProposal(F f) {
  const RegistrationProposal& p = f.proposal;
  if (p.basis == RegistrationProposal::Basis::None) return InstallLead();
  Text text = "Register '" + FromAnsi(p.commandLine) + "'" +
              (p.expandable ? " as REG_EXPAND_SZ" : "") +
              (p.classes == kUserClasses ? " in the user's classes (" + Text(kUserClasses) + ")"
                                         : " in the machine's classes (" + Text(kMachineClasses) +
                                               "; at a command prompt run as administrator)");
  using Basis = RegistrationProposal::Basis;
  if (p.basis == Basis::OtherFolder || (p.basis == Basis::InUse && Is64BitWindows() &&
                                        p.commandLine.find("%Program") != Text::npos)) {
    text +=
        ": it names the program's folder alike for 32-bit and 64-bit hosts, where "
        "%ProgramFiles% names 'C:\\Program Files (x86)' in a 32-bit host";
  } else if (p.basis == Basis::ShortPath) {
    text += ": the program file's short path, " + Number(p.path.size()) + " characters long";
  } else if (p.basis == Basis::InstallationFolder) {
    text += ": the program file is there";
  }
  if (p.reachesProgram) return text + ".";
  return text + "; nothing is at '" + FromAnsi(p.path) +
         "' yet either: install Vexilon there, or register the path where it is installed.";
}

// Why the DLL takes no path from a value that is there.
Text TooLong(F f) {
  if (f.location.status == RegistrationStatus::TooLong) {
    return Format(
        "at %u bytes the value does not fit, with its terminator, in the %u bytes the DLL reads "
        "(a command line of at most %u characters)",
        static_cast<unsigned>(f.location.valueBytes),
        static_cast<unsigned>(application::kProgramPathCapacity),
        static_cast<unsigned>(application::kLongestExpandedCommandLine));
  }
  const DWORD needed = ExpandEnvironmentStringsA(f.location.commandLine, nullptr, 0);
  if (needed == 0) return "the DLL cannot expand it";
  return Format("expanded, it is %u characters, more than the %u the DLL takes",
                static_cast<unsigned>(needed - 1),
                static_cast<unsigned>(application::kLongestExpandedCommandLine));
}

Text FolderlessPath(F f) {
  char path[application::kProgramPathCapacity] = {};
  Unquoted(f.location.expanded).copy(path, sizeof path - 1);
  application::TrimAfterExe(path);
  return FromAnsi(path);
}

Text ProgramKindText(const application::ImageCheck& image) {
  const ProgramKind kind = KindOf(image);
  const Text what = image.library ? "DLL" : "Windows program";
  return kind == ProgramKind::Unreadable   ? "a file that cannot be read"
         : kind == ProgramKind::NotWindows ? "a file"
         : kind == ProgramKind::Windows16  ? "a 16-bit Windows program"
         : kind == ProgramKind::Windows32  ? "a 32-bit " + what
         : kind == ProgramKind::Windows64  ? "a 64-bit " + what
                                           : "a " + what + " for another processor";
}

Text TwoDecimals(numbers::Binary32 version) {
  char text[numbers::kTwoDecimalsCapacity];
  numbers::WriteTwoDecimals(version, text);
  return text;
}

Text WhyItEnds(F f) {
  const Text program = FromAnsi(f.location.path);
  return Format(
             "Start '%s' by hand to see why it ends at once: at a command prompt, start \"\" "
             "/wait %s, then echo %%errorlevel%% gives its exit code (%lu here).",
             program.c_str(), PromptArgument(program).c_str(), f.start ? f.start->exitCode : 0UL) +
         (UnderWine() ? " Under Wine, a program that ends before its window shows often has no "
                        "graphics driver to make the window with."
                      : "");
}

// "'C:\Temp\' (9 characters, at most 246 for temporary files)"
Text TempText(const Text& directory, std::size_t length) {
  return Quote(directory) + Format(" (%u characters, at most %u for temporary files)",
                                   static_cast<unsigned>(length),
                                   static_cast<unsigned>(kLongestTempDirectory));
}

Text TempWhole(F f) {
  const Text tooLong = Format(", longer than the %u characters of a path", MAX_PATH - 1);
  if (!f.tempWhole.empty()) {
    return "GetTempPathW gives " + TempText(f.tempWhole, f.tempWhole.size()) + tooLong;
  }
  if (f.tempVariable[0] == '\0') {
    return "GetTempPathW gives no temporary directory, and neither TMP nor TEMP is set";
  }
  return "GetTempPathW gives no temporary directory: " + Text(f.tempVariable) + " is " +
         TempText(f.tempRaw, f.tempRaw.size()) + tooLong;
}

Text TempFound(F f) {
  const Text shown = TempText(FromAnsi(f.tempDirectory), std::strlen(f.tempDirectory));
  if (f.tempSource.spelling == temp_files::TempDirectorySpelling::ShortForm) {
    return "the ANSI code page cannot spell the directory, '" + FromWide(f.tempSource.wide) +
           "', so the DLL takes its short form, " + shown;
  }
  return "GetTempPathA gives " + shown;
}

Text TempAnswer(F f) {
  translation::Field message;
  translation::ComposeNotReadyMessage(f.readiness, f.tempDirectory, message);
  return FromAnsi(message);
}

Text SetTemp(F f) {
  if (f.usableFolder.empty()) {
    return Format(
        "Set TMP and TEMP to a folder of the user's that exists, of at most %u characters with "
        "its trailing backslash, and that the ANSI code page can spell.",
        static_cast<unsigned>(kLongestTempDirectory));
  }
  return "Set the user's TMP and TEMP to '" + FromAnsi(f.usableFolder) +
         "', a folder that exists and that the DLL can name (" + Number(f.usableFolder.size() + 1) +
         " characters with its backslash); the programs started after the user signs in again "
         "take it.";
}

Text Comparisons(F f, bool same, const char* separator) {
  Text text;
  for (const Comparison& c : f.comparisons) {
    if (c.same != same) continue;
    if (!text.empty()) text += separator;
    text += same ? c.call + " " + c.rules
                 : c.call + " gives " + c.dll + " in the DLL, " + c.rules + " by vexhost's rules";
  }
  return text;
}

Text NotCompared(F f) {
  Text missing;
  const std::pair<bool, const char*> exports[] = {
      {f.getPath == nullptr, "GetVexilonPath"},
      {f.fontBase == nullptr, "GetBaseVexilonFontNumberForMicroStation"},
      {f.atof == nullptr, "vxAtoF"}};
  for (const auto& [lacking, name] : exports) {
    if (lacking) missing += (missing.empty() ? "" : ", ") + Text(name);
  }
  return missing.empty() ? Text() : "; not compared, the DLL has no " + missing;
}

Text Translated(F f) {
  const TranslationRequest& r = *f.translation;
  return Format("'%s' in %.2f s: Result %d, FileOut '%s'%s, ErrorMessage '%s', HasError %d",
                FromAnsi(f.options.document).c_str(), f.translationSeconds, f.translationResult,
                FromAnsi(r.FileOut).c_str(),
                r.FileOut[0] == '\0' ? ""
                : f.fileOutExists    ? " (it exists)"
                                     : " (no such file)",
                FromAnsi(r.ErrorMessage).c_str(), r.HasError) +
         (f.start ? "; " + Fill("{started}", f) : Text());
}

Text TimeOutFix(F f) {
  const Text program = FromAnsi(f.location.path);
  if (f.start && (f.start->outcome == StartProbe::Outcome::Exits ||
                  f.start->outcome == StartProbe::Outcome::NotStarted)) {
    return "The translation ran out of time because '" + program + "' " +
           DescribeStartProbe(*f.start) + ": it never read the transmission file. " + WhyItEnds(f);
  }
  const Text name = program.substr(program.find_last_of('\\') + 1);
  return Format(
      "Vexilon did not answer: the DLL waited %.1f s for \"Yes\". '%s' %s. Look whether it "
      "still runs while a translation waits (tasklist /FI \"IMAGENAME eq %s\"), and whether it "
      "writes its answer into the transmission file, the \"%s\" file in '%s' named on its "
      "command line, which the DLL deletes when the wait ends.",
      f.translationSeconds, program.c_str(),
      f.start ? DescribeStartProbe(*f.start).c_str() : "was not started on its own", name.c_str(),
      platform::kTempFilePrefix, FromAnsi(f.tempDirectory).c_str());
}

// A field is made from the findings by text, or is the text of other fields as.
struct Field {
  const char* name;
  // cppcheck-suppress unusedStructMember ; read through the iterator Fill finds
  Text (*text)(F f);
  // cppcheck-suppress unusedStructMember ; likewise
  const char* as = nullptr;
  // cppcheck-suppress unusedStructMember ; likewise
  bool reaching = false;  // the proposal's fix (DescribeProposal) in its place where it reaches
};

// clang-format off
const Field kFields[] = {
    // The DLL
    {"dll name", [](F f) { return FromAnsi(f.dll->name); }},
    {"dll file", [](F f) { return FromAnsi(f.dllFile); }},
    {"dll folder", [](F f) { return DescribeFolderOf(f.dllFile.c_str()); }},
    {"own folder", [](F) { return FromAnsi(OwnFolder()); }},
    {"load error", [](F f) { return ErrorText(f.dll->error, Quote(FromAnsi(f.dllFile))); }},
    {"dll kind", [](F f) {
       return KindOf(f.dllVersion.image) == ProgramKind::NotWindows
                  ? Text("no Windows DLL at all")
                  : ProgramKindText(f.dllVersion.image);
     }},
    {"dll version", [](F f) { return DescribeFileVersion(f.dllVersion); }},
    {"missing exports", [](F f) { return f.missingExports; }},
    {"export count", [](F) { return Number(8); }},
    {"beside", [](F f) {
       return f.dllBeside.empty() ? Text()
                                  : " '" + FromAnsi(f.dllBeside) + "', beside vexhost.exe, is one.";
     }},
    {"dll package", nullptr, "the {bits} VexilonDll.dll of the {package} package"},
    {"package", [](F) { return Text(kPackageArch); }},
    {"bits", [](F) { return Text(kBits); }},
    {"other bits", [](F) { return Text(kIs64Bit ? "32-bit" : "64-bit"); }},
    // The registration
    {"classes key", [](F) { return "HKEY_CLASSES_ROOT\\" + Text(application::kRegistrationKey); }},
    {"user classes", [](F) { return Text(kUserClasses); }},
    {"user value", [](F f) {
       return f.userClasses.status == RegistrationStatus::Unreadable
                  ? Text("without a value") : DescribeValue(f, f.userClasses);
     }},
    {"source", Source},
    {"value", [](F f) { return DescribeValue(f, f.location); }},
    {"found path", nullptr, "{source}; {value}; GetVexilonPath gives '{path}'{short form}"},
    {"short form", [](F f) {
       if (f.location.spelling != application::PathSpelling::ShortForm) return Text();
       return ", the short path of " + Quote(FromWide(f.location.widePath)) +
              ", which the ANSI code page cannot spell";
     }},
    {"wide path", [](F f) { return FromWide(f.location.widePath); }},
    {"views", [](F f) {
       return f.compareViews ? Text("; 64-bit Windows: the 32-bit view that the DLL reads sees "
                                    "the same as the 64-bit view") : Text();
     }},
    {"view64", [](F f) { return FromAnsi(f.view64.commandLine); }},
    {"raw type", [](F f) { return TypeName(f.rawType); }},
    {"too long", TooLong},
    {"mend", DescribeProposal},
    // A fix that registers the proposal, where it reaches the program; else what it says.
    {"register", [](F) { return InstallLead(); }, nullptr, true},
    {"folderless", FolderlessPath},
    {"folderless fix", nullptr,
     "Register in place of '{folderless}' the full path of the program file where Vexilon is "
     "installed, beginning with its drive letter, a colon and a backslash, or with the two "
     "backslashes of a share, and followed by \"%1\" in quotation marks; no program file is at "
     "{installation places} to register.", true},
    {"installation places", [](F) { return InstallationPlaces(); }},
    {"variables", [](F f) { return FromAnsi(f.variables); }},
    {"unset variables", [](F f) { return FromAnsi(f.unsetVariables); }},
    {"register or set", nullptr,
     "Set it for the user, or register the program file's full path in its place.", true},
    {"other path", [](F f) { return FromAnsi(f.otherKindPath); }},
    // The program
    {"path", [](F f) { return FromAnsi(f.location.path); }},
    {"path length", [](F f) { return Number(std::strlen(f.location.path)); }},
    {"longest path", [](F) { return Number(MAX_PATH - 1); }},
    // What a translation answers, by the DLL's decision on the program: not installed, refused.
    {"answer", [](F f) { return FromAnsi(f.decision.message); }},
    {"short path fix", nullptr,
     "Install Vexilon in a folder whose path, with the program's name, has at most 259 "
     "characters.", true},
    {"nothing fix", nullptr,
     "Install Vexilon so that its program file is '{path}', or register the path of its program "
     "file where it is installed: {path folder}.", true},
    {"path folder", [](F f) { return DescribeFolderOf(f.location.path); }},
    {"folder fix", nullptr,
     "Register the path of the program file itself, not of the folder '{path}', or install "
     "Vexilon so that its program file is there.", true},
    {"program kind", [](F f) { return ProgramKindText(f.decision.version.image); }},
    {"program", nullptr, "'{path}': {program kind}, {file version}"},
    {"damage", [](F f) { return DescribeDamage(f.decision.version); }},
    {"file version", [](F f) { return DescribeFileVersion(f.decision.version); }},
    {"version read", [](F f) { return TwoDecimals(f.decision.version.version); }},
    {"version text", [](F f) { return FromAnsi(f.decision.version.text); }},
    {"gate", [](F) {
       return TwoDecimals(numbers::Narrow(translation::kLastVersionUnableToTranslate));
     }},
    {"windows bits", [](F) { return Text(Is64BitWindows() ? "64-bit" : "32-bit"); }},
    {"runs here", [](F) {
       return Text(Is64BitWindows() ? "32-bit and 64-bit programs" : "32-bit programs only");
     }},
    {"start failed", [](F) { return Text(translation::kStartFailedMessage); }},
    // A running copy, the start
    {"main class", [](F) { return Text(application::kMainWindowClass); }},
    {"process", [](F f) { return Number(f.windowProcess); }},
    {"image", [](F f) { return f.windowImage.empty() ? Text() : ", " + Quote(f.windowImage); }},
    {"copy", nullptr, "a window of the class \"{main class}\" (process {process}{image})"},
    {"box", [](F) { return Text(application::kNotInstalledText); }},
    {"start probe", [](F f) { return f.start ? DescribeStartProbe(*f.start) : Text(); }},
    {"started", nullptr, "started as the DLL starts it, '{path}' {start probe}"},
    {"start error", [](F f) { return f.start ? ErrorText(f.start->error, "it") : Text(); }},
    {"why it ends", WhyItEnds},
    // The temporary directory
    {"temp variable", [](F f) { return Text(f.tempVariable); }},
    {"temp raw", [](F f) { return f.tempRaw; }},
    {"temp directory", [](F f) { return FromAnsi(f.tempDirectory); }},
    {"temp folder", [](F f) { return FromAnsi(Unslashed(f.tempDirectory)); }},
    {"temp wide", [](F f) { return FromWide(f.tempSource.wide); }},
    {"temp whole", TempWhole},
    {"temp found", TempFound},
    {"temp length", [](F f) { return Number(std::strlen(f.tempDirectory)); }},
    {"temp limit", [](F) { return Number(kLongestTempDirectory); }},
    {"temp answer", TempAnswer},
    {"share", [](F f) { return FromAnsi(f.share); }},
    {"trial error", [](F f) { return ErrorText(f.trialError, Quote(FromAnsi(f.tempDirectory))); }},
    {"trial name", [](F f) { return FromAnsi(f.trialName); }},
    {"set temp", SetTemp},
    // The font base
    {"ini", [](F f) { return FromAnsi(f.settingsFile); }},
    {"font default", [](F) { return Text(services::kFontBaseDefault); }},
    {"font value", [](F f) { return std::to_string(f.fontBaseSetting.value); }},
    {"font key", [](F) { return Text(services::kFontBaseKey); }},
    {"font section", [](F) { return Text(services::kFontBaseSection); }},
    {"font text", [](F f) { return FromAnsi(f.fontBaseSetting.text); }},
    {"font found", nullptr,
     "'{ini}': \"{font key}\" in [{font section}] is '{font text}'; the DLL returns {font value}"},
    {"font hex", [](F f) {
       return std::to_string(std::strtoul(f.fontBaseSetting.text + 2, nullptr, 16));
     }},
    // The cross-check
    {"differences", [](F f) { return Comparisons(f, false, "; "); }},
    {"alike", [](F f) {
       const Text alike = Comparisons(f, true, ", ");
       return alike.empty() ? alike : "; alike: " + alike;
     }},
    {"alike list", [](F f) { return Comparisons(f, true, ", "); }},
    {"not compared", NotCompared},
    {"own version", [](F) { return Text(VX_FILE_VERSION_TEXT); }},
    // The translation
    {"translated", Translated},
    {"document", [](F f) { return FromAnsi(f.options.document); }},
    {"file out", [](F f) { return FromAnsi(f.translation->FileOut); }},
    {"why no yes", nullptr, "the DLL read \"Transmission Complete\" {polls} times, {poll pause} ms "
     "apart, and never read \"Yes\" (as written: \"yes\" is not \"Yes\")"},
    {"polls", [](F) { return Number(translation::kPollLimit); }},
    {"poll pause", [](F) { return Number(translation::kPollPauseMilliseconds); }},
    {"time out fix", TimeOutFix},
};
// clang-format on

}  // namespace

std::string FillIn(const char* text, const std::function<std::string(const std::string&)>& field) {
  Text filled;
  for (const char* at = text; *at != '\0';) {
    const char* close = *at == '{' ? std::strchr(at, '}') : nullptr;
    if (close == nullptr) {
      filled += *at++;
      continue;
    }
    filled += field(Text(at + 1, close));
    at = close + 1;
  }
  return filled;
}

std::string Fill(const char* text, const Findings& f) {
  return FillIn(text, [&](const Text& name) {
    const auto field = std::find_if(std::begin(kFields), std::end(kFields),
                                    [&](const Field& candidate) { return name == candidate.name; });
    if (field == std::end(kFields)) return "{?" + name + "}";
    if (field->reaching && f.proposal.reachesProgram) return DescribeProposal(f);
    return field->text != nullptr ? field->text(f) : Fill(field->as, f);
  });
}

}  // namespace doctor
