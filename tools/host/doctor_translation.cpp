// vexhost doctor: a real translation through the DLL, timed.
#include <cstring>

#include "doctor.h"

namespace doctor {

void ProbeTranslation(Findings& f) {
  TranslationRequest request = {};
  std::strncpy(request.FileIn, f.options.document, sizeof request.FileIn - 1);
  request.DrawingScale = kDefaultDrawingScale;
  request.TextSize = kDefaultTextSize;
  LARGE_INTEGER frequency;
  LARGE_INTEGER start;
  LARGE_INTEGER end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  f.translationResult = f.translate(&request);
  QueryPerformanceCounter(&end);
  f.translationSeconds =
      static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  // The DLL terminates what it writes; the host's record is read within its fields anyway.
  request.FileOut[sizeof request.FileOut - 1] = '\0';
  request.ErrorMessage[sizeof request.ErrorMessage - 1] = '\0';
  f.translation = request;
}

}  // namespace doctor
