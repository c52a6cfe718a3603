#include "font_base.h"

#include "VexilonDll.h"
#include "module/numbers.h"
#include "platform/platform.h"

// Read afresh on every call: the user may edit the file while the host runs.
extern "C" int VXAPI GetBaseVexilonFontNumberForMicroStation(void) {
  char text[platform::kProfileTextCapacity] = {};
  platform::ReadProfileText(services::kFontBaseSection, services::kFontBaseKey,
                            services::kFontBaseDefault, text, sizeof text, services::kSettingsFile);
  text[sizeof text - 1] = '\0';  // parse only within the buffer, whatever the read did
  return numbers::ParseInteger(text);
}
