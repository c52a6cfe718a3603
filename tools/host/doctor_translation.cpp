// vexhost doctor: a real translation through the DLL.
#include <algorithm>
#include <cstring>

#include "doctor.h"
#include "temp_files/temp_directory.h"
#include "translation/messages.h"
#include "translation/transmission_file.h"

namespace doctor {
namespace {

// How long the DLL waits for the application's answer, in seconds.
constexpr double kWaitSeconds =
    translation::kPollLimit * translation::kPollPauseMilliseconds / 1000.0;

// The earlier check whose finding foretells this ErrorMessage ("a translation answers
// "..."") and that is not ok: its fix mends the translation too.
const Check* CheckThatForetells(const std::vector<Check>& earlier, const std::string& message) {
  const std::string foretold = "a translation answers \"" + message + "\"";
  const auto cause = std::find_if(earlier.begin(), earlier.end(), [&](const Check& check) {
    return check.status != Status::Ok && check.found.find(foretold) != std::string::npos;
  });
  return cause != earlier.end() ? &*cause : nullptr;
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// The fix for a translation that ran out of time: the program's start as the probe saw it,
// and what to look at next.
std::string TimeOutFix(const Findings& findings, double seconds) {
  const char* path = findings.location.path;
  const std::string program = FromAnsi(path);
  const std::optional<StartProbe>& probe = findings.startProbe;
  if (probe && (probe->outcome == StartProbe::Outcome::Exits ||
                probe->outcome == StartProbe::Outcome::NotStarted)) {
    return Format(
               "The translation ran out of time because '%s' %s: it never read the "
               "transmission file. ",
               program.c_str(), DescribeStartProbe(*probe).c_str()) +
           WhyItEndsFix(path, *probe);
  }
  char directory[platform::kTempDirectoryCapacity];
  temp_files::FindTempDirectory(directory);
  const std::vector<DWORD> running = ProcessesOf(path);
  std::string now = running.empty() ? "none of its copies runs now"
                                    : Format("%u of its copies run now (process %lu%s)",
                                             static_cast<unsigned>(running.size()), running.front(),
                                             running.size() > 1 ? ", ..." : "");
  return Format(
      "Vexilon did not answer: the DLL waited %.1f s (%u reads of \"Transmission Complete\", %u "
      "ms apart, the most it waits) for \"Yes\". '%s' %s; %s. Look whether it "
      "still runs while a translation waits (tasklist /FI \"IMAGENAME eq %s\"), and whether it "
      "writes its answer into the transmission file, the \"%s\" file in '%s' named on its "
      "command line, which the DLL deletes when the wait ends.",
      seconds, static_cast<unsigned>(translation::kPollLimit),
      static_cast<unsigned>(translation::kPollPauseMilliseconds), program.c_str(),
      probe ? DescribeStartProbe(*probe).c_str() : "was not started on its own", now.c_str(),
      FromAnsi(FileNameOf(path).c_str()).c_str(), platform::kTempFilePrefix,
      FromAnsi(directory).c_str());
}

}  // namespace

std::optional<Check> CheckTranslation(const Findings& findings, const char* document,
                                      const std::vector<Check>& earlier) {
  if (findings.translate == nullptr) return std::nullopt;
  Check check("translation");
  TranslationRequest request = {};
  std::strncpy(request.FileIn, document, sizeof request.FileIn - 1);
  request.DrawingScale = kDefaultDrawingScale;
  request.TextSize = kDefaultTextSize;

  LARGE_INTEGER frequency;
  LARGE_INTEGER start;
  LARGE_INTEGER end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const int result = findings.translate(&request);
  QueryPerformanceCounter(&end);
  const double seconds =
      static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);

  // The DLL terminates what it writes; the host's record is read within its fields anyway.
  request.FileOut[sizeof request.FileOut - 1] = '\0';
  request.ErrorMessage[sizeof request.ErrorMessage - 1] = '\0';
  const bool fileOutExists =
      request.FileOut[0] != '\0' && GetFileAttributesA(request.FileOut) != INVALID_FILE_ATTRIBUTES;
  const std::string fileOut = FromAnsi(request.FileOut);
  check.found = Format("'%s' in %.2f s: Result %d, FileOut '%s'%s, ErrorMessage '%s', HasError %d",
                       FromAnsi(document).c_str(), seconds, result, fileOut.c_str(),
                       request.FileOut[0] == '\0' ? ""
                       : fileOutExists            ? " (it exists)"
                                                  : " (no such file)",
                       FromAnsi(request.ErrorMessage).c_str(), request.HasError);
  const std::string program = findings.location.Found() ? FromAnsi(findings.location.path) : "";
  if (findings.startProbe) {
    check.found += "; started as the DLL starts it, '" + program + "' " +
                   DescribeStartProbe(*findings.startProbe);
  }

  const std::string message = request.ErrorMessage;
  const bool ranOut = message == translation::kRanOutMessage || seconds >= kWaitSeconds;
  if (request.HasError != 0) {
    check.status = Status::Fail;
    if (const Check* cause = CheckThatForetells(earlier, FromAnsi(request.ErrorMessage))) {
      check.fix = cause->fix;
      check.command = cause->command;
    } else if (ranOut) {
      check.fix = TimeOutFix(findings, seconds);
    } else if (message == translation::kStartFailedMessage) {
      check.fix = "The shell could not start '" + program + "'. " +
                  (findings.startProbe ? WhyItEndsFix(findings.location.path, *findings.startProbe)
                                       : std::string());
    } else if (message == translation::kNoMessageAnswer) {
      check.fix = "Ask Vexilon's support why '" + program +
                  "' marks its answer complete without an \"Error Message\".";
    } else {
      check.fix =
          "Mend what Vexilon's answer says: the ErrorMessage above is the application's "
          "own, about '" +
          FromAnsi(document) + "'.";
    }
  } else if (!fileOutExists) {
    check.status = Status::Warn;
    check.fix = "Ask Vexilon's support why '" + program + "' answers with FileOut '" + fileOut +
                "', where there is no file.";
  } else if (result == 0) {
    char directory[platform::kTempDirectoryCapacity];
    temp_files::FindTempDirectory(directory);
    check.status = Status::Warn;
    check.fix = "Give the user the right to delete their files in '" + FromAnsi(directory) +
                "': the transmission file was left behind there.";
  }
  return check;
}

}  // namespace doctor
