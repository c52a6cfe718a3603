// The transmission file: a temporary profile file that carries one translation request to
// the Vexilon application and its answer back, for the length of one call of
// GetVexilonTranslation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "messages.h"
#include "numbers/float_bits.h"
#include "platform/platform.h"
#include "temp_files/temp_file.h"

namespace translation {

// Every text read from the transmission file: at most 255 characters and the terminator.
using platform::kProfileTextCapacity;

// Eleven characters ("-2147483648") and the terminator.
constexpr std::size_t kIntegerTextCapacity = 12;

// The wait for the application's answer: at most kPollLimit reads of
// "Transmission Complete", each followed by a pause of kPollPauseMilliseconds.
constexpr std::uint32_t kPollLimit = 3000;
constexpr std::uint32_t kPollPauseMilliseconds = 10;

// Writes the integer text of a double (its bits) into text: the value truncated toward
// zero to a signed 64-bit integer, of which the low 32 bits are kept as a signed 32-bit
// integer, in decimal with a leading "-" when negative. A value outside the signed 64-bit
// range, an infinity and a NaN give "0". Integer-only (numbers/float_bits.h). Always
// terminated; at most 11 characters.
void WriteIntegerText(numbers::Binary64 value, char (&text)[kIntegerTextCapacity]);

// One transmission file, from Prepare until it is deleted (Delete, or when the owner ends
// on a path that never reaches Delete): a temporary file of its own.
class TransmissionFile {
 public:
  using Creation = temp_files::TempFile::Creation;

  // Whether a request is in a transmission file, ready for the application (Prepare).
  enum class Readiness {
    Ready,            // the owner holds the file, and the file holds the request
    NoTempDirectory,  // no temporary directory, or none the ANSI code page can name
    TooLong,          // TempDirectory() is too long for a temporary file's name
    NoFile,           // the platform made no file in TempDirectory()
    NotWritten,       // the file was made, but the request could not be written into it;
                      // it has been deleted again
  };

  // Makes the new empty file and writes the request into it (Create, then WriteRequest):
  // what a translation does before it looks for the program,
  // and what the doctor asks to tell whether a request can be written in the temporary
  // directory. A file that does not take the request is deleted at once (NotWritten), so
  // that the owner holds a file only on Ready. Call once.
  Readiness Prepare(const char* fileIn, numbers::Binary64 drawingScale, numbers::Binary64 textSize);

  // The directory chosen, with its trailing backslash: valid unless Prepare answered
  // NoTempDirectory.
  const char* TempDirectory() const { return file_.Directory(); }
  // The file's full name, valid on Made.
  const char* Name() const { return file_.Name(); }
  // Windows' error code of the last failed making or deleting of the file; 0 when none.
  std::uint32_t Error() const { return file_.Error(); }

  // Starts the program at programPath hidden (application::StartProgram), with the file's
  // quoted full name as its only parameter. Returns true when the shell reports a start.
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
  bool Delete() { return file_.Delete(); }

 private:
  // Makes the new empty file (temp_files::TempFile::Create). Only on Made does the owner
  // hold a file; on TooLong and NoFile, TempDirectory() names the directory in which none
  // could be made.
  Creation Create() { return file_.Create(); }

  // Writes the request into the file's one section, one profile write per key, in this
  // order: "Command", "File In", "File Out" (removed), "Drawing Scale", "Text Size",
  // "Transmission Complete" = "No"; then reads "Transmission Complete" back. Returns true
  // when every write succeeded and the key reads "No" again; stops at the first write that
  // fails. fileIn is a terminated text without a line break; the two numbers are doubles'
  // bits.
  bool WriteRequest(const char* fileIn, numbers::Binary64 drawingScale,
                    numbers::Binary64 textSize) const;

  temp_files::TempFile file_;
};

// The message a translation answers when the request is not Ready: the not-found
// temporary directory's, or the one naming tempDirectory (TransmissionFile::TempDirectory)
// in which no transmission file can be made or written. readiness is not Ready.
void ComposeNotReadyMessage(TransmissionFile::Readiness readiness, const char* tempDirectory,
                            Field& message);

}  // namespace translation
