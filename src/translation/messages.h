// The texts GetVexilonTranslation puts into the host's ErrorMessage, and the message for a
// program that the version gate refuses. Needs no platform: the stand-in host's doctor
// builds it too, to say what a translation would answer.
#pragma once

#include "module/float_bits.h"
#include "platform/platform.h"

namespace translation {

// One text field of the host's record: at most 255 characters and the terminator.
using Field = char[platform::kProfileTextCapacity];

constexpr char kNotInstalledMessage[] =
    "You need Vexilon on this computer in order to open a .VXN file.  Vexilon needs to be "
    "installed.";
constexpr char kStartFailedMessage[] = "Unable to translate .VXN file at this time.";

// Requests that are refused before any file is made or anything started.
constexpr char kLineBreakMessage[] =
    "Unable to translate the .VXN file.  Its name holds a line break, which a transmission "
    "file cannot carry.";
constexpr char kNoTempDirectoryMessage[] =
    "Unable to translate .VXN file at this time.  The temporary directory cannot be found.";
// %s: the temporary directory.
constexpr char kNoTransmissionFileMessage[] =
    "Unable to translate .VXN file at this time.  No transmission file can be made in %s.";

// Puts text into field, cut to the field.
void SetMessage(Field& field, const char* text);

// Puts format into field with its one %s replaced by inserted, cut to the field.
void ComposeMessage(Field& field, const char* format, const char* inserted);

// The message for a program that VersionGate refuses, cut to the field: the old-version
// message with the version to two decimal places (a full stop whatever the locale); for a
// program without a readable version (kNoVersion), the not-found message when something
// is at programPath (somethingAtPath), else the no-access message, each with the path.
void ComposeRefusal(numbers::Binary32 version, const char* programPath, bool somethingAtPath,
                    Field& message);

}  // namespace translation
