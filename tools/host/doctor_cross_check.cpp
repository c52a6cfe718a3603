// vexhost doctor: the loaded DLL's answers against the rules vexhost is built with. The
// other checks report what the logic of these sources finds; a DLL of another version,
// given with --dll, may answer otherwise, and the cross-check says where.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "doctor.h"
#include "generated/version.h"
#include "numbers/parse.h"

namespace doctor {
namespace {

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

}  // namespace

std::vector<Comparison> CrossCheck(const Findings& f) {
  std::vector<Comparison> comparisons;
  if (f.getPath != nullptr) comparisons.push_back(ComparePath(f.getPath, f.location));
  if (f.fontBase != nullptr) comparisons.push_back(CompareFontBase(f.fontBase, f.fontBaseSetting));
  if (f.atof != nullptr && f.version.status == application::VersionStatus::Read) {
    comparisons.push_back(CompareAtoF(f.atof, f.version.text));
  }
  return comparisons;
}

}  // namespace doctor
