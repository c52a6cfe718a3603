// vexhost colors / font-base: the colour table and the font base.
#include <cstddef>

#include "VexilonDll.h"
#include "host.h"

int RunColors(HMODULE dll, int argc, char** /*argv*/) {
  if (argc != 0) return kExitUsage;
  auto getColors = ResolveExport<PFN_vxGetColorDef>(dll, "vxGetColorDef");
  if (getColors == nullptr) return kExitNoExport;
  const int count = getColors(nullptr);  // the count first, as a host may ask
  if (count != VX_COLOR_COUNT) {
    std::printf("unexpected colour count %d\n", count);
    return kExitFailed;
  }
  unsigned char colors[VX_COLOR_BUFFER_SIZE] = {};
  getColors(colors);
  for (std::size_t i = 0; i < VX_COLOR_COUNT; ++i) {
    std::printf("%2u: %3u %3u %3u\n", static_cast<unsigned>(i), colors[3 * i], colors[3 * i + 1],
                colors[3 * i + 2]);
  }
  return kExitOk;
}

int RunFontBase(HMODULE dll, int argc, char** /*argv*/) {
  if (argc != 0) return kExitUsage;
  auto fontBase = ResolveExport<PFN_GetBaseVexilonFontNumberForMicroStation>(
      dll, "GetBaseVexilonFontNumberForMicroStation");
  if (fontBase == nullptr) return kExitNoExport;
  std::printf("%d\n", fontBase());
  return kExitOk;
}
