#include "font_base.h"

#include "numbers/parse.h"
#include "platform/platform.h"

namespace services {

int ReadFontBase() {
  char text[platform::kProfileTextCapacity] = {};
  platform::ReadProfileText(kFontBaseSection, kFontBaseKey, kFontBaseDefault, text, sizeof text,
                            kSettingsFile);
  text[sizeof text - 1] = '\0';  // parse only within the buffer, whatever the read did
  return numbers::ParseInteger(text);
}

}  // namespace services
