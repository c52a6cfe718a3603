#include "transmission_file.h"

#include <charconv>
#include <cstring>

#include "application/program_start.h"
#include "messages.h"

namespace translation {
namespace {

constexpr char kSection[] = "Vexilon Transmission File";

constexpr char kCommandKey[] = "Command";
constexpr char kFileInKey[] = "File In";
constexpr char kFileOutKey[] = "File Out";
constexpr char kDrawingScaleKey[] = "Drawing Scale";
constexpr char kTextSizeKey[] = "Text Size";
constexpr char kCompleteKey[] = "Transmission Complete";
constexpr char kErrorMessageKey[] = "Error Message";

constexpr char kTranslateCommand[] = "TranslateToISF";
constexpr char kNotComplete[] = "No";
constexpr char kComplete[] = "Yes";
constexpr char kNoFileOut[] = "";
// The fallback of the read that checks the request: never what the request writes.
constexpr char kNoKeyRead[] = "";

constexpr char kQuote = '"';

// A quotation mark, a name of at most 259 characters, a quotation mark, the terminator.
constexpr std::size_t kParameterCapacity = platform::kTempNameCapacity + 2;

}  // namespace

void WriteIntegerText(numbers::Binary64 value, char (&text)[kIntegerTextCapacity]) {
  std::int64_t whole = 0;
  if (!numbers::TruncateToInt64(value, &whole)) whole = 0;
  const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));
  const std::to_chars_result written = std::to_chars(text, text + kIntegerTextCapacity - 1, low);
  *written.ptr = '\0';
}

bool TransmissionFile::WriteRequest(const char* fileIn, numbers::Binary64 drawingScale,
                                    numbers::Binary64 textSize) const {
  char scaleText[kIntegerTextCapacity];
  char sizeText[kIntegerTextCapacity];
  WriteIntegerText(drawingScale, scaleText);
  WriteIntegerText(textSize, sizeText);

  const char* const writes[][2] = {
      {kCommandKey, kTranslateCommand}, {kFileInKey, fileIn},     {kFileOutKey, nullptr},
      {kDrawingScaleKey, scaleText},    {kTextSizeKey, sizeText}, {kCompleteKey, kNotComplete},
  };
  for (const auto& [key, value] : writes) {
    if (!platform::WriteProfileText(kSection, key, value, file_.Name())) return false;
  }
  // Wine 8 reports a write to a full disk as done, though nothing reached the file; the
  // key read back from the file tells. Profile files are written whole, so the last key
  // read back means the request is there.
  char back[kProfileTextCapacity];
  platform::ReadProfileText(kSection, kCompleteKey, kNoKeyRead, back, sizeof back, file_.Name());
  return std::strcmp(back, kNotComplete) == 0;
}

TransmissionFile::Readiness TransmissionFile::Prepare(const char* fileIn,
                                                      numbers::Binary64 drawingScale,
                                                      numbers::Binary64 textSize) {
  switch (Create()) {
    case Creation::NoTempDirectory:
      return Readiness::NoTempDirectory;
    case Creation::TooLong:
      return Readiness::TooLong;
    case Creation::NoFile:
      return Readiness::NoFile;
    case Creation::Made:
      break;
  }
  if (WriteRequest(fileIn, drawingScale, textSize)) return Readiness::Ready;
  Delete();  // a file without the request is no transmission file
  return Readiness::NotWritten;
}

bool TransmissionFile::StartApplication(const char* programPath) const {
  char parameters[kParameterCapacity];
  const std::size_t nameLength = std::strlen(file_.Name());
  parameters[0] = kQuote;
  std::memcpy(parameters + 1, file_.Name(), nameLength);
  parameters[nameLength + 1] = kQuote;
  parameters[nameLength + 2] = '\0';
  return application::StartProgram(programPath, parameters, platform::ShowState::Hide);
}

bool TransmissionFile::AwaitAnswer() const {
  char poll[kProfileTextCapacity];
  bool complete = false;
  for (std::uint32_t polls = 0; !complete && polls < kPollLimit; ++polls) {
    platform::ReadProfileText(kSection, kCompleteKey, kNotComplete, poll, sizeof poll,
                              file_.Name());
    complete = std::strcmp(poll, kComplete) == 0;
    platform::Pause(kPollPauseMilliseconds);
  }
  return complete;
}

void TransmissionFile::ReadAnswer(bool complete, char* fileOut, char* errorMessage) const {
  using platform::ReadProfileText;
  ReadProfileText(kSection, kFileOutKey, kNoFileOut, fileOut, kProfileTextCapacity, file_.Name());
  ReadProfileText(kSection, kErrorMessageKey, complete ? kNoMessageAnswer : kRanOutMessage,
                  errorMessage, kProfileTextCapacity, file_.Name());
}

void ComposeNotReadyMessage(TransmissionFile::Readiness readiness, const char* tempDirectory,
                            Field& message) {
  if (readiness == TransmissionFile::Readiness::NoTempDirectory) {
    SetMessage(message, kNoTempDirectoryMessage);
  } else {
    ComposeMessage(message, kNoTransmissionFileMessage, tempDirectory);
  }
}

}  // namespace translation
