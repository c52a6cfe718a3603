// vexhost translate: one translation request, made as the host makes it.
#include <charconv>
#include <cstring>
#include <system_error>

#include "VexilonDll.h"
#include "host.h"

namespace {

// The whole text as a decimal number, with a full stop whatever the locale.
bool ParseNumber(const char* text, double* value) {
  const char* const end = text + std::strlen(text);
  const std::from_chars_result parsed = std::from_chars(text, end, *value);
  return parsed.ec == std::errc() && parsed.ptr == end && parsed.ptr != text;
}

}  // namespace

bool MakeFullPath(const char* document, char* full, DWORD capacity) {
  const DWORD length = GetFullPathNameA(document, capacity, full, nullptr);
  if (length > 0 && length < capacity) return true;
  std::fprintf(stderr, "vexhost: the full path of %s does not fit in %u characters\n", document,
               static_cast<unsigned>(capacity - 1));
  return false;
}

int RunTranslate(HMODULE dll, int argc, char** argv) {
  const char* document = nullptr;
  double drawingScale = kDefaultDrawingScale;
  double textSize = kDefaultTextSize;
  for (int i = 0; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--scale") == 0 && hasValue) {
      if (!ParseNumber(argv[++i], &drawingScale)) return kExitUsage;
    } else if (std::strcmp(argv[i], "--text-size") == 0 && hasValue) {
      if (!ParseNumber(argv[++i], &textSize)) return kExitUsage;
    } else if (document == nullptr && argv[i][0] != '-') {
      document = argv[i];
    } else {
      return kExitUsage;
    }
  }
  if (document == nullptr) return kExitUsage;

  TranslationRequest request = {};
  if (!MakeFullPath(document, request.FileIn, sizeof request.FileIn)) return kExitUsage;
  request.DrawingScale = drawingScale;
  request.TextSize = textSize;

  auto translate = ResolveExport<PFN_GetVexilonTranslation>(dll, "GetVexilonTranslation");
  if (translate == nullptr) return kExitNoExport;
  const int result = translate(&request);
  std::printf("Result: %d\nFileOut: %s\nErrorMessage: %s\nHasError: %d\n", result, request.FileOut,
              request.ErrorMessage, request.HasError);
  return request.HasError == 0 ? kExitOk : kExitFailed;
}
