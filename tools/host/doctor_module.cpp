// vexhost doctor: program files as the DLL's own reader finds their headers and version
// resources.
#include <cstring>
#include <iterator>

#include "doctor.h"

namespace doctor {
namespace {

// What each fault says, in ImageFault's order: {at} is the file offset of the number at
// fault, {claimed} the number it gives and {room} what there is for it ("x": in hexadecimal).
constexpr const char* kImageDamage[] = {
    "no fault",
    "its headers at byte {at} run past the end of the file",
    "its optional header at byte {at}, {claimed} bytes of kind 0x{room x}, is too short or of no "
    "known kind",
    "its section table at byte {at}, {claimed} sections, runs past the end of the file",
    "the section whose address is at byte {at} starts at 0x{claimed x}, inside or before the "
    "section before it, which ends at 0x{room x}",
    "the address of its resource directory at byte {at}, 0x{claimed x}, lies in no section's data "
    "in the file",
    "the entry count of the resource directory at byte {at}, {claimed}, is more than the {room} "
    "its section holds",
    "the resource directory entry at byte {at} points to 0x{claimed x}, outside the {room} bytes "
    "of its section or at the wrong kind of entry",
    "its data entry at byte {at} gives {room} bytes at address 0x{claimed x}, outside the "
    "program's sections in the file",
    "its data entry at byte {at} gives it no bytes",
    "its resource table, from {claimed} to {room} (offsets at byte {at}), does not lie in the file",
    "the list of resource types at byte {at} does not end in its table",
};
static_assert(std::size(kImageDamage) ==
                  static_cast<std::size_t>(application::ImageFault::TypeList) + 1,
              "a text for each fault");

// Likewise in BlockFault's order, the numbers of the block's bytes; a length that is less
// than its node's header has the second text.
constexpr const char* kBlockDamage[][2] = {
    {"no fault", nullptr},
    {"its {room} bytes are fewer than the {claimed} of its root's header", nullptr},
    {"its root's length, {claimed} bytes, is more than the {room} bytes read",
     "its root's length, {claimed} bytes, is less than its header"},
    {"the length of the node at byte {at}, {claimed} bytes, is more than the {room} left in the "
     "node around it",
     "the length of the node at byte {at}, {claimed} bytes, is less than its header"},
    {"the name of the node at byte {at} does not end within the node's length, {claimed} bytes",
     nullptr},
    {"the length of the value of the node at byte {at}, {claimed} bytes, is more than the {room} "
     "left in the node",
     nullptr},
    {"the node at byte {at} has children {claimed} levels deep, more than {room}", nullptr},
};
static_assert(std::size(kBlockDamage) ==
                  static_cast<std::size_t>(application::BlockFault::TooDeep) + 1,
              "a text for each fault");

}  // namespace

ProgramKind KindOf(const application::ImageCheck& image) {
  using application::ImageKind;
  if (image.kind != ImageKind::Pe) {
    return image.kind == ImageKind::Unreadable ? ProgramKind::Unreadable
           : image.kind == ImageKind::Ne       ? ProgramKind::Windows16
                                               : ProgramKind::NotWindows;
  }
  return image.machine == IMAGE_FILE_MACHINE_I386    ? ProgramKind::Windows32
         : image.machine == IMAGE_FILE_MACHINE_AMD64 ? ProgramKind::Windows64
         : image.machine != 0                        ? ProgramKind::WindowsOther
                                                     : ProgramKind::NotWindows;  // header cut
}

bool Runs(ProgramKind kind) {
  return kind == ProgramKind::Windows32 || (kind == ProgramKind::Windows64 && Is64BitWindows());
}

bool Startable(const Findings& f) {
  const application::ImageCheck& image = f.decision.version.image;
  return f.atPath == Findings::AtPath::File && Runs(KindOf(image)) && !image.library;
}

std::string DescribeDamage(const application::ProgramVersion& version) {
  const application::ImageCheck& image = version.image;
  const application::BlockCheck& block = version.block;
  const bool inImage = !image.Sound();
  const unsigned at = inImage ? image.offset : block.offset;
  const unsigned claimed = inImage ? image.claimed : block.claimed;
  const unsigned room = inImage ? image.room : block.room;
  const char* const* texts = kBlockDamage[static_cast<std::size_t>(block.fault)];
  const char* text = texts[1] != nullptr && claimed <= room ? texts[1] : texts[0];
  if (inImage) text = kImageDamage[static_cast<std::size_t>(image.fault)];
  return FillIn(text, [&](const std::string& name) {
    const unsigned number = name[0] == 'a' ? at : name[0] == 'c' ? claimed : room;
    return Format(name.back() == 'x' ? "%X" : "%u", number);
  });
}

std::string DescribeFileVersion(const application::ProgramVersion& version) {
  using application::VersionStatus;
  if (version.status == VersionStatus::NoResource) return "no version resource";
  if (version.status == VersionStatus::Damaged) {
    return "a damaged version resource (" + DescribeDamage(version) + ")";
  }
  if (version.status == VersionStatus::NoTranslation) {
    return "a version resource without a translation entry";
  }
  const std::string table = Format("%04x%04x", version.language, version.codePage);
  if (version.status == VersionStatus::NoText) return "no FileVersion in the string table " + table;
  // The probe keeps the start of a longer text for showing.
  const bool cut = version.textLength > std::strlen(version.text);
  return "FileVersion '" + FromAnsi(version.text) + (cut ? "..." : "") + "' (string table " +
         table + ")";
}

}  // namespace doctor
