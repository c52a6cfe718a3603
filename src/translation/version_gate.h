// Which versions of the Vexilon application GetVexilonTranslation asks to translate, and
// what it answers for the others.
#pragma once

#include "application/locator.h"
#include "application/version_probe.h"
#include "messages.h"
#include "numbers/float_bits.h"

namespace translation {

// Only versions above this one are asked to translate.
constexpr numbers::Binary64 kLastVersionUnableToTranslate = numbers::ConstantBits(3.09);

// The program's version, as the version probe reads it in single precision, widened to
// double: a version text of 3.09 lies just below the constant and does not pass, while
// 3.10 and 3.091 pass. Integer operations only, whatever the host's floating-point state.
inline bool VersionGate(numbers::Binary32 version) {
  return numbers::IsGreater(numbers::Widen(version), kLastVersionUnableToTranslate);
}

// What GetVexilonTranslation does with the program the locator found, as it decides before
// it starts anything; the doctor asks the same to say what a translation will do.
struct ProgramDecision {
  enum class Outcome {
    NotInstalled,  // the registration gives no program path
    Refused,       // the version gate refuses the program: message says why
    MayAsk,        // the program is started and asked to translate
  };
  Outcome outcome = Outcome::NotInstalled;
  // The program's version as the version probe reads it; nothing is read (NoResource, no
  // text) unless the location names a program (ProgramLocation::NamesProgram).
  application::ProgramVersion version;
  // The ErrorMessage a translation gives for NotInstalled and Refused; empty for MayAsk.
  Field message;  // (no initialiser: see application::ProgramLocation)
};

// Decides in the DLL's order: no program path, not installed; a path that names no program,
// refused with the no-access message and nothing read by it; otherwise the version probe
// (ProbeVersion) and the version gate: refused for an old version, or, for a program
// without a readable version (application::kNoVersion), with the not-found or no-access
// message by whether anything is at the path (the one platform call, made only then, and
// only for a full path: at any other path nothing is found).
ProgramDecision DecideProgram(const application::ProgramLocation& location);

}  // namespace translation
