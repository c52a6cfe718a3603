#include "version_gate.h"

#include "application/locator.h"
#include "application/version_probe.h"
#include "platform/platform.h"

namespace translation {

bool MayTranslate(numbers::Binary32 version, const char* programPath, Refusal* refusal) {
  if (VersionGate(version)) return true;
  if (version != application::kNoVersion) {  // 1.0 has one encoding only
    *refusal = {Refusal::Reason::OldVersion, version, programPath};
  } else {
    // Nothing is looked for at a path that is not a full path (it names no program).
    const bool exists =
        application::IsFullyQualifiedPath(programPath) && platform::PathExists(programPath);
    *refusal = {exists ? Refusal::Reason::NotFound : Refusal::Reason::NoAccess, version,
                programPath};
  }
  return false;
}

}  // namespace translation
