#include "version_gate.h"

#include "platform/platform.h"

namespace translation {
namespace {

// Whether the version read passes the gate; when it does not, *refusal says why.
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

}  // namespace

ProgramDecision DecideProgram(const application::ProgramLocation& location) {
  ProgramDecision decision;
  decision.version.text[0] = '\0';
  decision.message[0] = '\0';
  if (!location.Found()) {
    SetMessage(decision.message, kNotInstalledMessage);
    return decision;
  }
  decision.outcome = ProgramDecision::Outcome::Refused;
  // A spelling that names another file, or none: nothing is looked for by it.
  Refusal refusal{Refusal::Reason::NoAccess, application::kNoVersion, location.path};
  if (location.NamesProgram()) {
    decision.version = application::ProbeVersion(location.path);
    if (MayTranslate(decision.version.version, location.path, &refusal)) {
      decision.outcome = ProgramDecision::Outcome::MayAsk;
      return decision;
    }
  }
  ComposeRefusal(refusal, decision.message);
  return decision;
}

}  // namespace translation
