// vexhost doctor: a real translation through the DLL.
#include <cstring>

#include "doctor.h"

namespace doctor {

std::optional<Check> CheckTranslation(const Findings& findings, const char* document) {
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
  check.found =
      Format("'%s' in %.2f s: Result %d, FileOut '%s'%s, ErrorMessage '%s', HasError %d",
             FromAnsi(document).c_str(), seconds, result, FromAnsi(request.FileOut).c_str(),
             request.FileOut[0] == '\0' ? ""
             : fileOutExists            ? " (it exists)"
                                        : " (no such file)",
             FromAnsi(request.ErrorMessage).c_str(), request.HasError);
  if (request.HasError != 0) {
    check.status = Status::Fail;
    check.fix = "Mend what the checks above report: ErrorMessage is what the host shows the user.";
  } else if (!fileOutExists) {
    check.status = Status::Warn;
    check.fix = "Ask Vexilon's support why the application answers without a translated file.";
  } else if (result == 0) {
    check.status = Status::Warn;
    check.fix =
        "Give the user the right to delete their files in the temporary directory: the "
        "transmission file was left behind.";
  }
  return check;
}

}  // namespace doctor
