// The base font number for the MicroStation translation, from the settings file.
#pragma once

#include "platform/platform.h"

namespace services {

// The settings file, named without a directory: the platform looks for it where it keeps
// such files (the Windows directory).
constexpr char kSettingsFile[] = "vexilon.ini";
constexpr char kFontBaseSection[] = "MicroStation Translation";
constexpr char kFontBaseKey[] = "Font Base";
// What the font base is when the file or the key is absent.
constexpr char kFontBaseDefault[] = "160";

// The setting as ReadFontBaseSetting reads it.
struct FontBaseSetting {
  // The key's text (kFontBaseDefault when the file or the key is absent), terminated.
  char text[platform::kProfileTextCapacity] = {};
  int value = 0;  // the text parsed as vxAtoI parses
};

// "Font Base" of the section, read afresh on every call (the user may edit the file while
// the host runs), and the number it gives.
FontBaseSetting ReadFontBaseSetting();

// ReadFontBaseSetting's number: the default when the file or the key is absent.
int ReadFontBase();

}  // namespace services
