// Which versions of the Vexilon application GetVexilonTranslation asks to translate, and
// what it answers for the others.
#pragma once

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

// Whether the program at programPath, of the version read, is asked to translate. When it
// is not, *refusal says why: an old version, or, for a program without a readable version
// (application::kNoVersion), whether anything is at the path (the one platform call,
// made only then, and only for a full path: at any other path nothing is found).
// *refusal keeps programPath, which must outlive it.
bool MayTranslate(numbers::Binary32 version, const char* programPath, Refusal* refusal);

}  // namespace translation
