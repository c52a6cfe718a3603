#include "messages.h"

#include <cstring>

#include "numbers/two_decimals.h"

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

// Where a message's text is inserted in place of the marker.
constexpr char kInsertionMarker[] = "%s";

// Appends length bytes of text at field[at], cut to the field's last byte, and keeps the
// field terminated. Returns where the text now ends.
std::size_t Append(Field& field, std::size_t at, const char* text, std::size_t length) {
  const std::size_t room = sizeof field - 1 - at;
  const std::size_t copied = length < room ? length : room;
  std::memcpy(field + at, text, copied);
  field[at + copied] = '\0';
  return at + copied;
}

}  // namespace

// Cutting a message to the field is intended.
void SetMessage(Field& field, const char* text) { Append(field, 0, text, std::strlen(text)); }

void ComposeMessage(Field& field, const char* format, const char* inserted) {
  const char* marker = std::strstr(format, kInsertionMarker);
  if (marker == nullptr) {
    SetMessage(field, format);
    return;
  }
  std::size_t at = Append(field, 0, format, static_cast<std::size_t>(marker - format));
  at = Append(field, at, inserted, std::strlen(inserted));
  const char* rest = marker + sizeof kInsertionMarker - 1;
  Append(field, at, rest, std::strlen(rest));
}

void ComposeRefusal(const Refusal& refusal, Field& message) {
  switch (refusal.reason) {
    case Refusal::Reason::OldVersion: {
      char version[numbers::kTwoDecimalsCapacity];
      numbers::WriteTwoDecimals(refusal.version, version);
      ComposeMessage(message, kOldVersionMessage, version);
      return;
    }
    case Refusal::Reason::NotFound:
      ComposeMessage(message, kNotFoundMessage, refusal.programPath);
      return;
    case Refusal::Reason::NoAccess:
      ComposeMessage(message, kNoAccessMessage, refusal.programPath);
      return;
  }
}

}  // namespace translation
