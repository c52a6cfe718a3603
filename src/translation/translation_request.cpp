// GetVexilonTranslation: one translation request of the host, from the transmission file
// to the answer in the host's record.
#include <cstring>

#include "VexilonDll.h"
#include "application/locator.h"
#include "module/float_bits.h"
#include "module/two_decimals.h"
#include "transmission_file.h"

namespace translation {
namespace {

using Field = char[kProfileTextCapacity];
static_assert(sizeof(TranslationRequest::FileIn) == sizeof(Field) &&
                  sizeof(TranslationRequest::FileOut) == sizeof(Field) &&
                  sizeof(TranslationRequest::ErrorMessage) == sizeof(Field),
              "the host's text fields hold what one profile read gives");

constexpr char kNotInstalledMessage[] =
    "You need Vexilon on this computer in order to open a .VXN file.  Vexilon needs to be "
    "installed.";
constexpr char kStartFailedMessage[] = "Unable to translate .VXN file at this time.";
// %s: the version to two decimal places.
constexpr char kOldVersionMessage[] =
    "The installed version of Vexilon Version %s does not have the ability to translate.  "
    "Please install a later version.";
// %s: the program path.
constexpr char kNotFoundMessage[] =
    "Cannot find Vexilon at %s.  Please check for problems and try again.";
constexpr char kNoAccessMessage[] =
    "Cannot access Vexilon at %s.  Please check for problems and try again.";

// Requests that are refused before any file is made or anything started.
constexpr char kLineBreakMessage[] =
    "Unable to translate the .VXN file.  Its name holds a line break, which a transmission "
    "file cannot carry.";
constexpr char kNoTempDirectoryMessage[] =
    "Unable to translate .VXN file at this time.  The temporary directory cannot be found.";
// %s: the temporary directory.
constexpr char kNoTransmissionFileMessage[] =
    "Unable to translate .VXN file at this time.  No transmission file can be made in %s.";

// Only versions above this one are asked to translate.
constexpr numbers::Binary64 kLastVersionUnableToTranslate = numbers::ConstantBits(3.09);

// Where a message's text is inserted in place of the marker.
constexpr char kInsertionMarker[] = "%s";

// The Vexilon application's version judged in single precision widened to double: a
// version text of 3.09 lies just below the constant and does not pass.
bool VersionGate(numbers::Binary32 version) {
  return numbers::IsGreater(numbers::Widen(version), kLastVersionUnableToTranslate);
}

// Appends length bytes of text at field[at], cut to the field's last byte, and keeps the
// field terminated. Returns where the text now ends.
std::size_t Append(Field& field, std::size_t at, const char* text, std::size_t length) {
  const std::size_t room = sizeof field - 1 - at;
  const std::size_t copied = length < room ? length : room;
  std::memcpy(field + at, text, copied);
  field[at + copied] = '\0';
  return at + copied;
}

// Cutting a message to the field is intended.
void SetMessage(Field& field, const char* text) { Append(field, 0, text, std::strlen(text)); }

// Puts format into field with its one marker replaced by inserted, cut to the field.
void FormatMessage(Field& field, const char* format, const char* inserted) {
  const char* marker = std::strstr(format, kInsertionMarker);
  std::size_t at = Append(field, 0, format, static_cast<std::size_t>(marker - format));
  at = Append(field, at, inserted, std::strlen(inserted));
  const char* rest = marker + sizeof kInsertionMarker - 1;
  Append(field, at, rest, std::strlen(rest));
}

// The version to two decimal places, with a full stop whatever the host's locale.
void FormatOldVersionMessage(Field& field, numbers::Binary32 version) {
  char text[numbers::kTwoDecimalsCapacity];
  numbers::WriteTwoDecimals(version, text);
  FormatMessage(field, kOldVersionMessage, text);
}

// FileIn as the host left it, read only within its field: a field without a terminator
// gives its first 255 characters.
void CopyFileIn(const Field& field, Field& copy) {
  const void* end = std::memchr(field, '\0', sizeof field - 1);
  const std::size_t length = end != nullptr
                                 ? static_cast<std::size_t>(static_cast<const char*>(end) - field)
                                 : sizeof field - 1;
  std::memcpy(copy, field, length);
  copy[length] = '\0';
}

// A line break in "File In" would end the key's line in the transmission file and let the
// rest of the text stand as keys of its own.
bool HasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// Everything between the request's arrival and the error flag: fills ErrorMessage on
// every path, and FileOut only when the application was started.
void Translate(TranslationRequest& request, TransmissionFile& file) {
  Field fileIn;
  CopyFileIn(request.FileIn, fileIn);
  if (HasLineBreak(fileIn)) {
    SetMessage(request.ErrorMessage, kLineBreakMessage);
    return;
  }

  switch (file.Create()) {
    case TransmissionFile::Creation::NoTempDirectory:
      SetMessage(request.ErrorMessage, kNoTempDirectoryMessage);
      return;
    case TransmissionFile::Creation::NoFile:
      FormatMessage(request.ErrorMessage, kNoTransmissionFileMessage, file.TempDirectory());
      return;
    case TransmissionFile::Creation::Made:
      break;
  }
  file.WriteRequest(fileIn, numbers::BitsAt(request.DrawingScale),
                    numbers::BitsAt(request.TextSize));

  char programPath[application::kProgramPathCapacity] = {};
  if (GetVexilonPath(programPath) != 1) {
    SetMessage(request.ErrorMessage, kNotInstalledMessage);
    return;
  }

  const numbers::Binary32 version = application::ReadProgramVersion(programPath);
  if (VersionGate(version)) {
    if (!file.StartApplication(programPath)) {
      SetMessage(request.ErrorMessage, kStartFailedMessage);
      return;
    }
    const bool complete = file.AwaitAnswer();
    file.ReadAnswer(complete, request.FileOut, request.ErrorMessage);
  } else if (version != application::kNoVersion) {  // 1.0 has one encoding only
    FormatOldVersionMessage(request.ErrorMessage, version);
  } else if (platform::PathExists(programPath)) {
    FormatMessage(request.ErrorMessage, kNotFoundMessage, programPath);
  } else {
    FormatMessage(request.ErrorMessage, kNoAccessMessage, programPath);
  }
}

// An empty message and one of a single character are no error.
bool HoldsError(const Field& message) { return message[0] != '\0' && message[1] != '\0'; }

}  // namespace
}  // namespace translation

extern "C" int VXAPI GetVexilonTranslation(TranslationRequest* request) {
  translation::TransmissionFile file;
  translation::Translate(*request, file);
  request->HasError = translation::HoldsError(request->ErrorMessage) ? 1 : 0;
  // No file made: nothing was deleted.
  return file.Delete() ? 1 : 0;
}
