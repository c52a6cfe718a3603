// vexhost path / run: finding and starting the Vexilon application.
#include "VexilonDll.h"
#include "host.h"

int RunPath(HMODULE dll, int argc, char** /*argv*/) {
  if (argc != 0) return kExitUsage;
  auto getPath = ResolveExport<PFN_GetVexilonPath>(dll, "GetVexilonPath");
  if (getPath == nullptr) return kExitNoExport;
  char path[VX_PATH_BUFFER_SIZE] = {};
  if (getPath(path) != 1) {
    std::printf("no program path registered\n");
    return kExitFailed;
  }
  std::printf("%s\n", path);
  return kExitOk;
}

int RunLauncher(HMODULE dll, int argc, char** /*argv*/) {
  if (argc != 0) return kExitUsage;
  auto runVexilon = ResolveExport<PFN_RunVexilon>(dll, "RunVexilon");
  if (runVexilon == nullptr) return kExitNoExport;
  runVexilon();
  std::printf("RunVexilon returned\n");
  return kExitOk;
}
