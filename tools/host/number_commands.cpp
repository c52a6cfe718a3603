// vexhost atoi / atof: the number services.
#include <charconv>

#include "VexilonDll.h"
#include "host.h"

int RunAtoI(HMODULE dll, int argc, char** argv) {
  if (argc != 1) return kExitUsage;
  auto atoi = ResolveExport<PFN_vxAtoI>(dll, "vxAtoI");
  if (atoi == nullptr) return kExitNoExport;
  std::printf("%d\n", atoi(argv[0]));
  return kExitOk;
}

int RunAtoF(HMODULE dll, int argc, char** argv) {
  if (argc != 1) return kExitUsage;
  auto atof = ResolveExport<PFN_vxAtoF>(dll, "vxAtoF");
  if (atof == nullptr) return kExitNoExport;
  std::printf("%s\n", ShortestText(atof(argv[0])).c_str());
  return kExitOk;
}

std::string ShortestText(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}
