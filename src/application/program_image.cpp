#include "program_image.h"

#include <cstddef>
#include <cstdint>

#include "platform/guards.h"

namespace application {
namespace {

using platform::FileHandle;

// The DOS header: "MZ", and at kNewHeaderField the file offset of the PE headers.
constexpr std::uint32_t kDosHeaderSize = 64;
constexpr std::uint32_t kNewHeaderField = 0x3C;
// The PE headers: "PE\0\0", the file header, then the optional header.
constexpr std::uint32_t kSignatureSize = 4;
constexpr std::uint32_t kFileHeaderSize = 20;
constexpr std::uint32_t kSectionCountField = kSignatureSize + 2;
constexpr std::uint32_t kOptionalSizeField = kSignatureSize + 16;
constexpr std::uint32_t kOptionalHeaderStart = kSignatureSize + kFileHeaderSize;
// The optional header's kinds, where its table of data directories starts in each (the
// count of the table's entries is the word just before), and the resource table's entry.
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kPe32Directories = 96;
constexpr std::uint32_t kPe32PlusDirectories = 112;
constexpr std::uint32_t kDirectoryEntrySize = 8;
constexpr std::uint32_t kResourceTable = 2;
// The longest part of an optional header the check reads: up to the resource table's entry.
constexpr std::uint32_t kOptionalPrefix =
    kPe32PlusDirectories + (kResourceTable + 1) * kDirectoryEntrySize;
// A section header: its virtual size, address, raw size and raw data's file offset.
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kSectionVirtualSize = 8;
constexpr std::uint32_t kSectionAddress = 12;
constexpr std::uint32_t kSectionRawSize = 16;
constexpr std::uint32_t kSectionRawOffset = 20;
// A resource directory: 16 bytes, the counts of its named and its numbered entries at 12
// and 14, then its entries: a name or number, and an offset (of a directory when its top
// bit is set, of a data entry otherwise) from the resource directory's start.
constexpr std::uint32_t kResourceDirectorySize = 16;
constexpr std::uint32_t kResourceEntrySize = 8;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::uint32_t kVersionType = 16;  // RT_VERSION
// A resource data entry: the data's address and size, a code page and a reserved word.
constexpr std::uint32_t kDataEntrySize = 16;
// How many entries of a directory are read at once.
constexpr std::uint32_t kEntriesAtOnce = 32;

std::uint32_t Word(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}
std::uint32_t DWord(const unsigned char* bytes) { return Word(bytes) | Word(bytes + 2) << 16; }

// What part of the image a section maps from the file.
struct Section {
  std::uint32_t address = 0;  // its relative virtual address
  std::uint32_t extent = 0;   // bytes of it that the file holds and the image maps
  std::uint32_t raw = 0;      // the file offset of its data
};

// The section whose data holds [address, address + size), or null.
const Section* SectionHolding(const Section* sections, std::uint32_t count, std::uint32_t address,
                              std::uint32_t size) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const Section& s = sections[i];
    if (address < s.address) continue;
    const std::uint64_t into = address - s.address;
    if (into < s.extent && size <= s.extent - into) return &s;
  }
  return nullptr;
}

class ImageReader {
 public:
  explicit ImageReader(FileHandle file) : file_(file) {}

  // Whether all count bytes at offset were read.
  bool Read(std::uint64_t offset, void* buffer, std::uint32_t count) const {
    if (offset + count > UINT32_MAX) return false;
    std::uint32_t read = 0;
    return platform::ReadFromFile(file_, static_cast<std::uint32_t>(offset), buffer, count,
                                  &read) &&
           read == count;
  }
  // Reads up to count bytes from the start: whether the file could be read.
  bool ReadSome(void* buffer, std::uint32_t count, std::uint32_t* read) const {
    return platform::ReadFromFile(file_, 0, buffer, count, read);
  }
  // Whether the file holds [offset, offset + size).
  bool Holds(std::uint64_t offset, std::uint32_t size) const {
    unsigned char last;
    return size == 0 ? offset <= UINT32_MAX : Read(offset + size - 1, &last, 1);
  }

 private:
  FileHandle file_;
};

// The walk from the resource directory to the version resources' data entries.
class ResourceWalk {
 public:
  ResourceWalk(const ImageReader& file, const Section* sections, std::uint32_t sectionCount,
               std::uint32_t start, std::uint32_t room, ImageCheck* check)
      : file_(file),
        sections_(sections),
        sectionCount_(sectionCount),
        start_(start),
        room_(room),
        check_(check) {}

  // Checks every version resource; false on the first fault (in the check).
  bool Run() { return Directory(0, Level::Types); }

 private:
  bool Fail(ImageFault fault, std::uint64_t at, std::uint32_t claimed, std::uint32_t room) {
    check_->fault = fault;
    check_->offset = static_cast<std::uint32_t>(at);
    check_->claimed = claimed;
    check_->room = room;
    return false;
  }

  // The three levels of the resource directory: types, names of each type, languages of
  // each name, whose entries name data entries.
  enum class Level { Types, Names, Languages };

  // Checks each entry of the directory at offset (already known to lie in the section with
  // its header) that leads to a version resource, and what it leads to.
  bool Directory(std::uint32_t offset, Level level) {
    unsigned char header[kResourceDirectorySize];
    if (!file_.Read(start_ + offset, header, sizeof header)) {
      return Fail(ImageFault::EntryCount, start_ + offset, offset, room_);
    }
    const std::uint32_t count = Word(header + 12) + Word(header + 14);
    const std::uint64_t first = static_cast<std::uint64_t>(offset) + kResourceDirectorySize;
    if (first + static_cast<std::uint64_t>(count) * kResourceEntrySize > room_) {
      return Fail(ImageFault::EntryCount, start_ + offset + 12, count,
                  static_cast<std::uint32_t>((room_ - first) / kResourceEntrySize));
    }
    unsigned char entries[kEntriesAtOnce * kResourceEntrySize];
    for (std::uint32_t done = 0; done < count;) {
      std::uint32_t now = kEntriesAtOnce;
      if (count - done < now) now = count - done;
      const std::uint64_t at = first + static_cast<std::uint64_t>(done) * kResourceEntrySize;
      if (!file_.Read(start_ + at, entries, now * kResourceEntrySize)) {
        return Fail(ImageFault::EntryCount, start_ + offset + 12, count, 0);
      }
      for (std::uint32_t i = 0; i < now; ++i) {
        const unsigned char* entry = entries + static_cast<std::size_t>(i) * kResourceEntrySize;
        const std::uint32_t entryAt = static_cast<std::uint32_t>(at) + i * kResourceEntrySize;
        if (!Entry(level, DWord(entry), entryAt, DWord(entry + 4))) return false;
      }
      done += now;
    }
    return true;
  }

  // Checks the entry at offset at of a directory of the level, and what it leads to.
  bool Entry(Level level, std::uint32_t name, std::uint32_t at, std::uint32_t target) {
    switch (level) {
      case Level::Types:
        if (name != kVersionType) return true;
        return Subdirectory(at, target) && Directory(target & ~kSubdirectoryBit, Level::Names);
      case Level::Names:
        return Subdirectory(at, target) && Directory(target & ~kSubdirectoryBit, Level::Languages);
      case Level::Languages:
        return Data(at, target);
    }
    return false;
  }

  // Whether the entry at offset points at a directory inside the section.
  bool Subdirectory(std::uint32_t at, std::uint32_t target) {
    const std::uint32_t offset = target & ~kSubdirectoryBit;
    if ((target & kSubdirectoryBit) == 0 ||
        static_cast<std::uint64_t>(offset) + kResourceDirectorySize > room_) {
      return Fail(ImageFault::EntryOffset, start_ + at + 4, target, room_);
    }
    return true;
  }

  // Whether the entry at offset points at a data entry inside the section, and that data
  // entry's data lies in one section's data in the file.
  bool Data(std::uint32_t at, std::uint32_t target) {
    if ((target & kSubdirectoryBit) != 0 ||
        static_cast<std::uint64_t>(target) + kDataEntrySize > room_) {
      return Fail(ImageFault::EntryOffset, start_ + at + 4, target, room_);
    }
    if (++check_->versions > kMostVersionEntries) {
      return Fail(ImageFault::TooManyVersions, start_ + at, check_->versions, kMostVersionEntries);
    }
    unsigned char entry[kDataEntrySize];
    const std::uint64_t entryAt = static_cast<std::uint64_t>(start_) + target;
    if (!file_.Read(entryAt, entry, sizeof entry)) {
      return Fail(ImageFault::EntryOffset, start_ + at + 4, target, room_);
    }
    const std::uint32_t address = DWord(entry);
    const std::uint32_t size = DWord(entry + 4);
    if (size == 0) return Fail(ImageFault::DataEmpty, entryAt, 0, 0);
    const Section* holder = SectionHolding(sections_, sectionCount_, address, size);
    const std::uint64_t dataAt =
        holder == nullptr ? 0
                          : static_cast<std::uint64_t>(holder->raw) + (address - holder->address);
    if (holder == nullptr || !file_.Holds(dataAt, size)) {
      return Fail(ImageFault::DataOutside, entryAt, address, size);
    }
    if (check_->versions == 1) {
      check_->dataOffset = static_cast<std::uint32_t>(dataAt);
      check_->dataSize = size;
    }
    return true;
  }

  const ImageReader& file_;
  const Section* sections_;
  std::uint32_t sectionCount_;
  std::uint32_t start_;  // the resource directory's file offset
  std::uint32_t room_;   // the bytes of its section from there on
  ImageCheck* check_;
};

ImageCheck Fault(ImageFault fault, std::uint64_t at, std::uint32_t claimed, std::uint32_t room) {
  ImageCheck check;
  check.kind = ImageKind::Pe;
  check.fault = fault;
  check.offset = static_cast<std::uint32_t>(at);
  check.claimed = claimed;
  check.room = room;
  return check;
}

}  // namespace

ImageCheck CheckProgramImage(FileHandle file) {
  ImageCheck check;
  const ImageReader image(file);

  // A file that cannot be read has no version; one too short for a DOS header is no image.
  unsigned char dos[kDosHeaderSize];
  std::uint32_t read = 0;
  if (!image.ReadSome(dos, sizeof dos, &read)) return check;
  check.kind = ImageKind::NotPe;
  if (read < sizeof dos || dos[0] != 'M' || dos[1] != 'Z') return check;
  const std::uint32_t headers = DWord(dos + kNewHeaderField);
  unsigned char nt[kOptionalHeaderStart + kOptionalPrefix];
  if (!image.Read(headers, nt, 2)) {
    return Fault(ImageFault::HeaderOffset, kNewHeaderField, headers, 0);
  }
  if (nt[0] != 'P' || nt[1] != 'E') return check;  // 16-bit, or a DOS program
  if (!image.Read(headers, nt, kOptionalHeaderStart)) {
    return Fault(ImageFault::HeadersCut, headers, kOptionalHeaderStart, 0);
  }
  if (nt[2] != 0 || nt[3] != 0) return check;
  check.kind = ImageKind::Pe;

  const std::uint32_t sectionCount = Word(nt + kSectionCountField);
  const std::uint32_t optionalSize = Word(nt + kOptionalSizeField);
  const std::uint32_t optionalRead =
      optionalSize < kOptionalPrefix ? optionalSize : kOptionalPrefix;
  const std::uint64_t optionalAt = static_cast<std::uint64_t>(headers) + kOptionalHeaderStart;
  if (!image.Read(optionalAt, nt + kOptionalHeaderStart, optionalRead)) {
    return Fault(ImageFault::HeadersCut, headers + kOptionalSizeField, optionalSize, 0);
  }
  const unsigned char* optional = nt + kOptionalHeaderStart;
  const std::uint32_t magic = optionalSize >= 2 ? Word(optional) : 0;
  const std::uint32_t directories = magic == kPe32Magic       ? kPe32Directories
                                    : magic == kPe32PlusMagic ? kPe32PlusDirectories
                                                              : 0;
  if (directories == 0 || optionalSize < directories) {
    return Fault(ImageFault::OptionalHeader, optionalAt, optionalSize, magic);
  }
  if (DWord(optional + directories - 4) <= kResourceTable) return check;  // no resource table
  const std::uint32_t tableAt = directories + kResourceTable * kDirectoryEntrySize;
  if (optionalSize < tableAt + kDirectoryEntrySize) {
    return Fault(ImageFault::OptionalHeader, optionalAt, optionalSize, magic);
  }
  const std::uint32_t resources = DWord(optional + tableAt);
  if (resources == 0) return check;  // no resources

  if (sectionCount > kMostSections) {
    return Fault(ImageFault::SectionTable, headers + kSectionCountField, sectionCount,
                 kMostSections);
  }
  const std::uint64_t tableStart = optionalAt + optionalSize;
  const std::uint32_t tableSize = sectionCount * kSectionHeaderSize;
  platform::UniqueMemory table(tableSize + 1);
  platform::UniqueMemory kept(sizeof(Section) * (sectionCount + 1));
  auto* const raw = static_cast<unsigned char*>(table.Get());
  auto* const sections = static_cast<Section*>(kept.Get());
  if (raw == nullptr || sections == nullptr) {
    check.kind = ImageKind::Unreadable;
    return check;
  }
  if (!image.Read(tableStart, raw, tableSize)) {
    return Fault(ImageFault::SectionTable, tableStart, sectionCount, 0);
  }
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const unsigned char* header = raw + static_cast<std::size_t>(i) * kSectionHeaderSize;
    const std::uint32_t virtualSize = DWord(header + kSectionVirtualSize);
    const std::uint32_t rawSize = DWord(header + kSectionRawSize);
    Section& s = sections[i];
    s.address = DWord(header + kSectionAddress);
    s.raw = DWord(header + kSectionRawOffset);
    s.extent = virtualSize != 0 && virtualSize < rawSize ? virtualSize : rawSize;
  }

  const Section* holder = SectionHolding(sections, sectionCount, resources, kResourceDirectorySize);
  const std::uint64_t start =
      holder == nullptr ? 0
                        : static_cast<std::uint64_t>(holder->raw) + (resources - holder->address);
  const std::uint32_t room = holder == nullptr ? 0 : holder->extent - (resources - holder->address);
  if (holder == nullptr || !image.Holds(start, room)) {
    return Fault(ImageFault::ResourceDirectory, optionalAt + tableAt, resources, 0);
  }
  ResourceWalk(image, sections, sectionCount, static_cast<std::uint32_t>(start), room, &check)
      .Run();
  return check;
}

}  // namespace application
