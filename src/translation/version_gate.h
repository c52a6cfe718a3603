// Which versions of the Vexilon application GetVexilonTranslation asks to translate.
#pragma once

namespace translation {

// Only versions above this one are asked to translate.
constexpr double kLastVersionUnableToTranslate = 3.09;

// The program's version, as the version probe reads it in single precision, widened to
// double: a version text of 3.09 lies just below the constant and does not pass, while
// 3.10 and 3.091 pass.
inline bool VersionGate(float version) {
  return static_cast<double>(version) > kLastVersionUnableToTranslate;
}

}  // namespace translation
