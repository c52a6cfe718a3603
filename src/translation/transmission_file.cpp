#include "transmission_file.h"

#include <charconv>
#include <cstring>

#include "platform/temp_directory.h"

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

// The default "Error Message" after the wait: the application answered without one, or
// it never answered.
constexpr char kNoMessageAnswer[] = "No responce file from Vexilon.";
constexpr char kRanOutMessage[] = "Translation process ran out of time.";

constexpr char kQuote = '"';

// 2^63: doubles in [-2^63, 2^63) truncate to a signed 64-bit integer.
constexpr double kSigned64Limit = 9223372036854775808.0;

}  // namespace

void WriteIntegerText(double value, char (&text)[kIntegerTextCapacity]) {
  std::int32_t low = 0;
  // A NaN fails both comparisons.
  if (value >= -kSigned64Limit && value < kSigned64Limit) {
    const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    low = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));
  }
  const std::to_chars_result written = std::to_chars(text, text + kIntegerTextCapacity - 1, low);
  *written.ptr = '\0';
}

TransmissionFile::~TransmissionFile() { Delete(); }

TransmissionFile::Creation TransmissionFile::Create() {
  using namespace platform;
  switch (FindTempDirectory(directory_)) {
    case TempDirectoryStatus::Missing:
      return Creation::NoTempDirectory;
    case TempDirectoryStatus::TooLong:
      return Creation::NoFile;  // asked for, a name would not fit
    case TempDirectoryStatus::Usable:
      break;
  }
  if (CreateTempFile(directory_, kTempFilePrefix, name_) == 0) return Creation::NoFile;
  held_ = true;

  name_[kTempNameCapacity - 1] = '\0';  // the platform's name fits; never read past it
  const std::size_t nameLength = std::strlen(name_);
  parameters_[0] = kQuote;
  std::memcpy(parameters_ + 1, name_, nameLength);
  parameters_[nameLength + 1] = kQuote;
  parameters_[nameLength + 2] = '\0';
  return Creation::Made;
}

void TransmissionFile::WriteRequest(const char* fileIn, double drawingScale,
                                    double textSize) const {
  using platform::WriteProfileText;
  char scaleText[kIntegerTextCapacity];
  char sizeText[kIntegerTextCapacity];
  WriteIntegerText(drawingScale, scaleText);
  WriteIntegerText(textSize, sizeText);

  WriteProfileText(kSection, kCommandKey, kTranslateCommand, name_);
  WriteProfileText(kSection, kFileInKey, fileIn, name_);
  WriteProfileText(kSection, kFileOutKey, nullptr, name_);
  WriteProfileText(kSection, kDrawingScaleKey, scaleText, name_);
  WriteProfileText(kSection, kTextSizeKey, sizeText, name_);
  WriteProfileText(kSection, kCompleteKey, kNotComplete, name_);
}

bool TransmissionFile::StartApplication(const char* programPath) const {
  // The shell's results up to 32 are error codes.
  constexpr std::intptr_t kLastShellError = 32;
  return platform::ShellOpen(programPath, parameters_, platform::kNoWorkingDirectory,
                             platform::ShowState::Hide) > kLastShellError;
}

bool TransmissionFile::AwaitAnswer() const {
  char poll[kProfileTextCapacity];
  bool complete = false;
  for (std::uint32_t polls = 0; !complete && polls < kPollLimit; ++polls) {
    platform::ReadProfileText(kSection, kCompleteKey, kNotComplete, poll, sizeof poll, name_);
    complete = std::strcmp(poll, kComplete) == 0;
    platform::Pause(kPollPauseMilliseconds);
  }
  return complete;
}

void TransmissionFile::ReadAnswer(bool complete, char* fileOut, char* errorMessage) const {
  using platform::ReadProfileText;
  ReadProfileText(kSection, kFileOutKey, kNoFileOut, fileOut, kProfileTextCapacity, name_);
  ReadProfileText(kSection, kErrorMessageKey, complete ? kNoMessageAnswer : kRanOutMessage,
                  errorMessage, kProfileTextCapacity, name_);
}

bool TransmissionFile::Delete() {
  if (!held_) return false;
  held_ = false;
  return platform::DeleteFileNamed(name_);
}

}  // namespace translation
