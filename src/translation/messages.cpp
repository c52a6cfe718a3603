#include "messages.h"

#include <charconv>
#include <cstdio>

#include "application/locator.h"

namespace translation {
namespace {

// %s: the version to two decimal places.
constexpr char kOldVersionMessage[] =
    "The installed version of Vexilon Version %s does not have the ability to translate.  "
    "Please install a later version.";
// %s: the program path.
constexpr char kNotFoundMessage[] =
    "Cannot find Vexilon at %s.  Please check for problems and try again.";
constexpr char kNoAccessMessage[] =
    "Cannot access Vexilon at %s.  Please check for problems and try again.";

constexpr int kVersionDecimals = 2;
// Room for any float in fixed notation with two decimals (up to 39 integer digits).
constexpr std::size_t kVersionTextCapacity = 64;

// The version to two decimal places, with a full stop whatever the host's locale.
void FormatOldVersionMessage(Field& field, float version) {
  char text[kVersionTextCapacity];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text - 1, static_cast<double>(version),
                    std::chars_format::fixed, kVersionDecimals);
  *(written.ec == std::errc() ? written.ptr : text) = '\0';
  ComposeMessage(field, kOldVersionMessage, text);
}

}  // namespace

// Cutting a message to the field is intended, so the untruncated length is not needed.
void SetMessage(Field& field, const char* text) {
  (void)std::snprintf(field, sizeof field, "%s", text);
}

void ComposeMessage(Field& field, const char* format, const char* inserted) {
  (void)std::snprintf(field, sizeof field, format, inserted);
}

void ComposeRefusal(float version, const char* programPath, bool somethingAtPath, Field& message) {
  if (version != application::kNoVersion) {
    FormatOldVersionMessage(message, version);
  } else {
    ComposeMessage(message, somethingAtPath ? kNotFoundMessage : kNoAccessMessage, programPath);
  }
}

}  // namespace translation
