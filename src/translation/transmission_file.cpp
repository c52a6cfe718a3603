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

void TransmissionFile::WriteRequest(const char* fileIn, numbers::Binary64 drawingScale,
                                    numbers::Binary64 textSize) const {
  using platform::WriteProfileText;
  char scaleText[kIntegerTextCapacity];
  char sizeText[kIntegerTextCapacity];
  WriteIntegerText(drawingScale, scaleText);
  WriteIntegerText(textSize, sizeText);

  WriteProfileText(kSection, kCommandKey, kTranslateCommand, file_.Name());
  WriteProfileText(kSection, kFileInKey, fileIn, file_.Name());
  WriteProfileText(kSection, kFileOutKey, nullptr, file_.Name());
  WriteProfileText(kSection, kDrawingScaleKey, scaleText, file_.Name());
  WriteProfileText(kSection, kTextSizeKey, sizeText, file_.Name());
  WriteProfileText(kSection, kCompleteKey, kNotComplete, file_.Name());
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

}  // namespace translation
