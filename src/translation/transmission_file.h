// The transmission file: a temporary profile file that carries one translation request to
// the Vexilon application and its answer back, for the length of one call of
// GetVexilonTranslation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace translation {

// Every text read from the transmission file: at most 255 characters and the terminator.
using platform::kProfileTextCapacity;

// Eleven characters ("-2147483648") and the terminator.
constexpr std::size_t kIntegerTextCapacity = 12;

// A quotation mark, a name of at most 259 characters, a quotation mark, the terminator.
constexpr std::size_t kParameterCapacity = platform::kTempNameCapacity + 2;

// The wait for the application's answer: at most kPollLimit reads of
// "Transmission Complete", each followed by a pause of kPollPauseMilliseconds.
constexpr std::uint32_t kPollLimit = 3000;
constexpr std::uint32_t kPollPauseMilliseconds = 10;

// Writes the integer text of value into text: the value truncated toward zero to a signed
// 64-bit integer, of which the low 32 bits are kept as a signed 32-bit integer, in
// decimal with a leading "-" when negative. A value outside the signed 64-bit range, an
// infinity and a NaN give "0". Always terminated; at most 11 characters.
void WriteIntegerText(double value, char (&text)[kIntegerTextCapacity]);

// Owns one transmission file from Create on: the file is deleted by Delete, or, on a path
// that never reaches Delete, when the owner ends. Holds the file's full name and the
// parameter text that names it to the application.
class TransmissionFile {
 public:
  enum class Creation { Made, NoTempDirectory, NoFile };

  TransmissionFile() = default;
  TransmissionFile(const TransmissionFile&) = delete;
  TransmissionFile& operator=(const TransmissionFile&) = delete;
  ~TransmissionFile();

  // Makes a new empty file with a unique name and the prefix "VX" in the temporary
  // directory (platform::FindTempDirectory), and builds the parameter text. Only on Made
  // does the owner hold a file; on NoFile, TempDirectory() names the directory in which
  // none could be made, or which is too long for a temporary file's name (then none was
  // asked for).
  Creation Create();

  const char* Name() const { return name_; }
  const char* TempDirectory() const { return directory_; }
  // The quoted full name, the only parameter the application is started with.
  const char* Parameters() const { return parameters_; }

  // Writes the request into the file's one section, one profile write per key, in this
  // order: "Command", "File In", "File Out" (removed), "Drawing Scale", "Text Size",
  // "Transmission Complete" = "No". The writes' results are not examined. fileIn is a
  // terminated text without a line break.
  void WriteRequest(const char* fileIn, double drawingScale, double textSize) const;

  // Starts the program at programPath hidden, through the shell, with the parameter text
  // and an empty working directory. Returns true when the shell reports a start.
  bool StartApplication(const char* programPath) const;

  // Polls "Transmission Complete" until it reads exactly "Yes", at most kPollLimit
  // times, pausing after every poll. Returns whether the last poll read "Yes".
  bool AwaitAnswer() const;

  // Reads "File Out" into fileOut and "Error Message" into errorMessage (each
  // kProfileTextCapacity bytes, always terminated). A missing message becomes the
  // default that the wait's end selects.
  void ReadAnswer(bool complete, char* fileOut, char* errorMessage) const;

  // Deletes the file now. Returns true when it was deleted; false when the deletion
  // failed or there is no file. Either way the owner holds no file afterwards.
  bool Delete();

 private:
  char directory_[platform::kTempDirectoryCapacity] = {};
  char name_[platform::kTempNameCapacity] = {};
  char parameters_[kParameterCapacity] = {};
  bool held_ = false;
};

}  // namespace translation
