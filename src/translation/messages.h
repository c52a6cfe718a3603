// The texts GetVexilonTranslation puts into the host's ErrorMessage, and the message for a
// program that the version gate refuses. Needs no platform: the doctor composes them too,
// to say what a translation would answer.
#pragma once

#include "numbers/float_bits.h"
#include "platform/platform.h"

namespace translation {

// One text field of the host's record: at most 255 characters and the terminator.
using Field = char[platform::kProfileTextCapacity];

constexpr char kNotInstalledMessage[] =
    "You need Vexilon on this computer in order to open a .VXN file.  Vexilon needs to be "
    "installed.";
constexpr char kStartFailedMessage[] = "Unable to translate .VXN file at this time.";

// The default "Error Message" after the wait: the application answered without one, or
// it never answered.
constexpr char kNoMessageAnswer[] = "No responce file from Vexilon.";
constexpr char kRanOutMessage[] = "Translation process ran out of time.";

// Requests that are refused before any file is made or anything started.
constexpr char kLineBreakMessage[] =
    "Unable to translate the .VXN file.  Its name holds a line break, which a transmission "
    "file cannot carry.";
constexpr char kNoTempDirectoryMessage[] =
    "Unable to translate .VXN file at this time.  The temporary directory cannot be found.";
// %s: the temporary directory.
constexpr char kNoTransmissionFileMessage[] =
    "Unable to translate .VXN file at this time.  No transmission file can be made in %s.";

// Why a translation does not ask the program: the version gate refused it.
struct Refusal {
  enum class Reason {
    OldVersion,  // a version at or below the gate's
    NotFound,    // no readable version, and something is at the program path
    NoAccess,    // no readable version, and nothing is at the program path
  };
  Reason reason;
  numbers::Binary32 version;  // OldVersion: the version read, in single precision
  const char* programPath;    // NotFound and NoAccess: the program path, terminated
};

// Puts text into field, cut to the field.
void SetMessage(Field& field, const char* text);

// Puts format into field with its one %s replaced by inserted, cut to the field; a format
// without %s is put in whole.
void ComposeMessage(Field& field, const char* format, const char* inserted);

// The message for a refusal, cut to the field: the old-version message with the version
// to two decimal places (a full stop whatever the locale), or the not-found or no-access
// message with the program path.
void ComposeRefusal(const Refusal& refusal, Field& message);

}  // namespace translation
