#include "font_base.h"

#include "numbers/parse.h"
#include "platform/platform.h"

namespace services {

FontBaseSetting ReadFontBaseSetting() {
  FontBaseSetting setting;
  platform::ReadProfileText(kFontBaseSection, kFontBaseKey, kFontBaseDefault, setting.text,
                            sizeof setting.text, kSettingsFile);
  // Parsed only within the buffer, whatever the read did.
  setting.text[sizeof setting.text - 1] = '\0';
  setting.value = numbers::ParseInteger(setting.text);
  return setting;
}

int ReadFontBase() { return ReadFontBaseSetting().value; }

}  // namespace services
