// vexhost doctor: the loaded DLL's answers against the rules vexhost is built with. The
// other checks report what the logic of these sources finds; a DLL of another version,
// given with --dll, may answer otherwise, and this check says where.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "doctor.h"
#include "generated/version.h"
#include "numbers/parse.h"

namespace doctor {
namespace {

// One call, answered by the loaded DLL and by the rules, as texts in UTF-8.
struct Comparison {
  std::string call;  // "GetVexilonPath", "vxAtoF('3.10')"
  std::string dll;
  std::string rules;
  bool same;  // compared as the values themselves, not as their texts
};

std::string PathAnswer(int result, const char* path) {
  return result == 1 ? "'" + FromAnsi(path) + "'" : Format("%d (no path)", result);
}

// The shortest text that reads back as the same double, as vexhost atof prints it.
std::string NumberText(double value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text - 1, value);
  *written.ptr = '\0';
  return text;
}

Comparison ComparePath(PFN_GetVexilonPath getPath, const application::ProgramLocation& location) {
  char path[VX_PATH_BUFFER_SIZE] = {};
  const int result = getPath(path);
  path[sizeof path - 1] = '\0';  // whatever the DLL wrote, read within the buffer
  const bool same =
      (result == 1) == location.Found() && (result != 1 || std::strcmp(path, location.path) == 0);
  return {"GetVexilonPath", PathAnswer(result, path),
          location.Found() ? PathAnswer(1, location.path) : PathAnswer(0, ""), same};
}

Comparison CompareFontBase(PFN_GetBaseVexilonFontNumberForMicroStation fontBase,
                           const services::FontBaseSetting& setting) {
  const int value = fontBase();
  return {"GetBaseVexilonFontNumberForMicroStation", Format("%d", value),
          Format("%d", setting.value), value == setting.value};
}

// vxAtoF of the version text (as the version probe keeps it for showing), against the
// logic's parse of the same text.
Comparison CompareAtoF(PFN_vxAtoF atof, const char* text) {
  const double answered = atof(text);
  const numbers::Binary64 parsed = numbers::ParseDecimal(text);
  double expected;
  std::memcpy(&expected, &parsed, sizeof expected);
  return {"vxAtoF('" + FromAnsi(text) + "')", NumberText(answered), NumberText(expected),
          numbers::BitsAt(answered) == parsed};
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace

std::optional<Check> CrossCheck(const Findings& findings) {
  std::vector<Comparison> comparisons;
  std::vector<std::string> missing;
  if (findings.getPath != nullptr) {
    comparisons.push_back(ComparePath(findings.getPath, findings.location));
  } else {
    missing.push_back("GetVexilonPath");
  }
  if (findings.fontBase != nullptr) {
    comparisons.push_back(CompareFontBase(findings.fontBase, findings.fontBaseSetting));
  } else {
    missing.push_back("GetBaseVexilonFontNumberForMicroStation");
  }
  if (findings.atof == nullptr) {
    missing.push_back("vxAtoF");
  } else if (findings.version.status == application::VersionStatus::Read) {
    comparisons.push_back(CompareAtoF(findings.atof, findings.version.text));
  }
  if (comparisons.empty()) return std::nullopt;  // nothing to compare: see the dll check

  std::vector<std::string> otherwise;
  std::vector<std::string> alike;
  for (const Comparison& c : comparisons) {
    if (c.same) {
      alike.push_back(c.call + " " + c.rules);
    } else {
      otherwise.push_back(c.call + " gives " + c.dll + " in the DLL, " + c.rules +
                          " by vexhost's rules");
    }
  }
  Check check("cross-check");
  if (otherwise.empty()) {
    check.found = "the DLL answers as the rules vexhost was built with: " + Joined(alike, ", ");
  } else {
    check.status = Status::Warn;
    check.found = "the DLL answers otherwise than the rules vexhost was built with: " +
                  Joined(otherwise, "; ");
    if (!alike.empty()) check.found += "; alike: " + Joined(alike, ", ");
    check.fix = Format(
        "Use the VexilonDll.dll and the vexhost.exe of one package: the other checks report "
        "what VexilonDll.dll %s, the version this vexhost was built with, does.",
        VX_FILE_VERSION_TEXT);
  }
  if (!missing.empty()) {
    check.found += "; not compared, the DLL has no " + Joined(missing, ", ");
  }
  return check;
}

}  // namespace doctor
