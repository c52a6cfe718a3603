/* A DLL with VexilonDll.dll's eight exports whose answers are not those of the DLL's rules,
   as a DLL of another version may give them: for the doctor's cross-check. */
#include "VexilonDll.h"

/* What it answers: a program path, a font base and a number that the rules of these
   sources give for no set-up the tests make. */
static const char kOtherPath[] = "C:\\Elsewhere\\Vexilon.exe";
#define OTHER_FONT_BASE 7
#define OTHER_NUMBER 2.5

int VXAPI GetVexilonPath(char* path) {
  unsigned i;
  for (i = 0; i < sizeof kOtherPath; ++i) path[i] = kOtherPath[i];
  return 1;
}

int VXAPI GetBaseVexilonFontNumberForMicroStation(void) { return OTHER_FONT_BASE; }

double VXAPI vxAtoF(const char* text) { return text != 0 ? OTHER_NUMBER : 0.0; }

int VXAPI vxAtoI(const char* text) { return text != 0 ? OTHER_FONT_BASE : 0; }

void VXAPI RunVexilon(void) {}

int VXAPI GetVexilonTranslation(TranslationRequest* request) {
  request->HasError = 1;
  return 0;
}

int VXAPI GetVexilonClipboardDataToSignFile(const unsigned int* format, char* fileName) {
  (void)format;
  (void)fileName;
  return 0;
}

int VXAPI vxGetColorDef(unsigned char* buffer) {
  (void)buffer;
  return VX_COLOR_COUNT;
}
