#include "translation_request.h"

#include <cstring>

#include "application/locator.h"
#include "messages.h"
#include "numbers/float_bits.h"
#include "transmission_file.h"
#include "version_gate.h"

namespace translation {
namespace {

static_assert(sizeof(TranslationRequest::FileIn) == sizeof(Field) &&
                  sizeof(TranslationRequest::FileOut) == sizeof(Field) &&
                  sizeof(TranslationRequest::ErrorMessage) == sizeof(Field),
              "the host's text fields hold what one profile read gives");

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
void Exchange(TranslationRequest& request, TransmissionFile& file) {
  Field fileIn;
  CopyFileIn(request.FileIn, fileIn);
  if (HasLineBreak(fileIn)) {
    SetMessage(request.ErrorMessage, kLineBreakMessage);
    return;
  }

  const TransmissionFile::Readiness readiness = file.Prepare(
      fileIn, numbers::BitsAt(request.DrawingScale), numbers::BitsAt(request.TextSize));
  if (readiness != TransmissionFile::Readiness::Ready) {
    ComposeNotReadyMessage(readiness, file.TempDirectory(), request.ErrorMessage);
    return;
  }

  const application::ProgramLocation location = application::LocateProgram();
  const ProgramDecision decision = DecideProgram(location);
  if (decision.outcome != ProgramDecision::Outcome::MayAsk) {
    SetMessage(request.ErrorMessage, decision.message);
    return;
  }
  if (!file.StartApplication(location.path)) {
    SetMessage(request.ErrorMessage, kStartFailedMessage);
    return;
  }
  const bool complete = file.AwaitAnswer();
  file.ReadAnswer(complete, request.FileOut, request.ErrorMessage);
}

// An empty message and one of a single character are no error.
bool HoldsError(const Field& message) { return message[0] != '\0' && message[1] != '\0'; }

}  // namespace

int Translate(TranslationRequest& request) {
  TransmissionFile file;
  Exchange(request, file);
  request.HasError = HoldsError(request.ErrorMessage) ? 1 : 0;
  // No file made, or none that took the request (deleted at once): nothing was deleted.
  return file.Delete() ? 1 : 0;
}

}  // namespace translation
