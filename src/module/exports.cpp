// The DLL's eight exports: each a thin call into the logic, writing the host's buffers from
// what the logic found. Their names and argument sizes are listed in VexilonDll.exports.
#include <cstdint>
#include <cstring>

#include "VexilonDll.h"
#include "application/launcher.h"
#include "application/locator.h"
#include "clipboard/clipboard_capture.h"
#include "numbers/float_bits.h"
#include "numbers/parse.h"
#include "services/color_table.h"
#include "services/font_base.h"
#include "translation/translation_request.h"

static_assert(application::kProgramPathCapacity == VX_PATH_BUFFER_SIZE,
              "the host's path buffer holds what the locator reads");
static_assert(clipboard::kFileNameCapacity == VX_FILE_NAME_SIZE,
              "the host's name buffer holds the clipboard capture's file name");

extern "C" void VXAPI RunVexilon() { application::BringUpForUser(); }

extern "C" int VXAPI GetVexilonPath(char* path) {
  const application::ProgramLocation location = application::LocateProgram();
  if (!location.Found()) return 0;
  std::memcpy(path, location.path, std::strlen(location.path) + 1);
  return 1;
}

extern "C" int VXAPI GetVexilonTranslation(TranslationRequest* request) {
  return translation::Translate(*request);
}

extern "C" int VXAPI vxAtoI(const char* text) { return numbers::ParseInteger(text); }

extern "C" VX_RETURNS_DOUBLE double VXAPI vxAtoF(const char* text) {
  return numbers::ReturnedDouble(numbers::ParseDecimal(text));
}

extern "C" int VXAPI GetVexilonClipboardDataToSignFile(const unsigned int* format, char* fileName) {
  return clipboard::CaptureToFile(*format, fileName) ? 1 : 0;
}

extern "C" int VXAPI GetBaseVexilonFontNumberForMicroStation(void) {
  return services::ReadFontBase();
}

extern "C" int VXAPI vxGetColorDef(unsigned char* buffer) {
  if (buffer != nullptr) services::WriteColorTable(buffer);
  return VX_COLOR_COUNT;
}
