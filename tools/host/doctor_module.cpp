// vexhost doctor: program files as their headers say, and version resources as the DLL's
// version probe reads them.
#include <cstring>

#include "doctor.h"

namespace doctor {
namespace {

// Offsets of the headers that tell a Windows program.
constexpr std::size_t kHeaderBytes = 4096;
constexpr std::size_t kNewHeaderOffset = 0x3C;  // e_lfanew of the MS-DOS header
constexpr std::size_t kMachineOffset = 4;       // after "PE\0\0"
constexpr std::size_t kCharacteristicsOffset = 22;
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kFileIsDll = 0x2000;

template <class Number>
Number ReadAt(const unsigned char* bytes, std::size_t offset) {
  Number value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// Which number on the path from the PE headers to the version resource is wrong.
std::string DescribeImageDamage(const application::ImageCheck& image) {
  using application::ImageFault;
  const unsigned at = image.offset;
  const unsigned claimed = image.claimed;
  const unsigned room = image.room;
  switch (image.fault) {
    case ImageFault::None:
      break;
    case ImageFault::HeadersCut:
      return Format("its headers at byte %u run past the end of the file", at);
    case ImageFault::OptionalHeader:
      return Format(
          "its optional header at byte %u, %u bytes of kind 0x%X, is too short or of no "
          "known kind",
          at, claimed, room);
    case ImageFault::SectionTable:
      return Format("its section table at byte %u, %u sections, runs past the end of the file", at,
                    claimed);
    case ImageFault::SectionOverlap:
      return Format(
          "the section whose address is at byte %u starts at 0x%X, inside or before the "
          "section before it, which ends at 0x%X",
          at, claimed, room);
    case ImageFault::ResourceDirectory:
      return Format(
          "the address of its resource directory at byte %u, 0x%X, lies in no section's data "
          "in the file",
          at, claimed);
    case ImageFault::EntryCount:
      return Format(
          "the entry count of the resource directory at byte %u, %u, is more than the %u its "
          "section holds",
          at, claimed, room);
    case ImageFault::EntryOffset:
      return Format(
          "the resource directory entry at byte %u points to 0x%X, outside the %u bytes of "
          "its section or at the wrong kind of entry",
          at, claimed, room);
    case ImageFault::DataOutside:
      return Format(
          "its data entry at byte %u gives %u bytes at address 0x%X, outside the program's "
          "sections in the file",
          at, room, claimed);
    case ImageFault::DataEmpty:
      return Format("its data entry at byte %u gives it no bytes", at);
    case ImageFault::ResourceTable:
      return Format(
          "its resource table, from %u to %u (offsets at byte %u), does not lie in the file",
          claimed, room, at);
    case ImageFault::TypeList:
      return Format("the list of resource types at byte %u does not end in its table", at);
  }
  return "no fault";
}

std::string DescribeBlockDamage(const application::BlockCheck& block) {
  using application::BlockFault;
  const unsigned at = block.offset;
  const unsigned claimed = block.claimed;
  const unsigned room = block.room;
  switch (block.fault) {
    case BlockFault::None:
      break;
    case BlockFault::ShorterThanHeader:
      return Format("its %u bytes are fewer than the %u of its root's header", room, claimed);
    case BlockFault::RootLength:
      return claimed > room
                 ? Format("its root's length, %u bytes, is more than the %u bytes read", claimed,
                          room)
                 : Format("its root's length, %u bytes, is less than its header", claimed);
    case BlockFault::ChildLength:
      return claimed > room ? Format(
                                  "the length of the node at byte %u, %u bytes, is more than "
                                  "the %u left in the node around it",
                                  at, claimed, room)
                            : Format(
                                  "the length of the node at byte %u, %u bytes, is less than "
                                  "its header",
                                  at, claimed);
    case BlockFault::KeyUnterminated:
      return Format(
          "the name of the node at byte %u does not end within the node's length, "
          "%u bytes",
          at, claimed);
    case BlockFault::ValueLength:
      return Format(
          "the length of the value of the node at byte %u, %u bytes, is more than the "
          "%u left in the node",
          at, claimed, room);
    case BlockFault::TooDeep:
      return Format("the node at byte %u has children %u levels deep, more than %u", at, claimed,
                    room);
  }
  return "no fault";
}

}  // namespace

ProgramKind ReadProgramKind(const char* path, bool* library) {
  if (library != nullptr) *library = false;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ProgramKind::Unreadable;
  unsigned char header[kHeaderBytes] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(file, header, sizeof header, &read, nullptr);
  CloseHandle(file);
  if (!ok) return ProgramKind::Unreadable;
  if (read < kNewHeaderOffset + 4 || header[0] != 'M' || header[1] != 'Z') {
    return ProgramKind::NotWindows;
  }
  const auto at = ReadAt<std::uint32_t>(header, kNewHeaderOffset);
  if (at > read - kCharacteristicsOffset - 2) return ProgramKind::NotWindows;
  if (header[at] == 'N' && header[at + 1] == 'E') return ProgramKind::Windows16;
  if (std::memcmp(header + at, "PE\0\0", 4) != 0) return ProgramKind::NotWindows;
  if (library != nullptr) {
    *library = (ReadAt<std::uint16_t>(header, at + kCharacteristicsOffset) & kFileIsDll) != 0;
  }
  switch (ReadAt<std::uint16_t>(header, at + kMachineOffset)) {
    case kMachineI386:
      return ProgramKind::Windows32;
    case kMachineAmd64:
      return ProgramKind::Windows64;
    default:
      return ProgramKind::WindowsOther;
  }
}

std::string DescribeDamage(const application::ProgramVersion& version) {
  return version.image.Sound() ? DescribeBlockDamage(version.block)
                               : DescribeImageDamage(version.image);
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
