#include "program_image.h"

#include <cstddef>
#include <cstdint>

#include "platform/guards.h"

namespace application {
namespace {

using platform::FileHandle;

// The DOS header: "MZ", and at kNewHeaderField the file offset of the new headers (PE or NE).
constexpr std::uint32_t kDosHeaderSize = 64;
constexpr std::uint32_t kNewHeaderField = 0x3C;
// The PE headers: "PE\0\0", the file header, then the optional header.
constexpr std::uint32_t kSignatureSize = 4;
constexpr std::uint32_t kFileHeaderSize = 20;
constexpr std::uint32_t kMachineField = kSignatureSize;
constexpr std::uint32_t kSectionCountField = kSignatureSize + 2;
constexpr std::uint32_t kCharacteristicsField = kSignatureSize + 18;
constexpr std::uint32_t kDllCharacteristic = 0x2000;  // IMAGE_FILE_DLL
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
// The longest part of an optional header the reader reads: up to the resource table's entry.
constexpr std::uint32_t kOptionalPrefix =
    kPe32PlusDirectories + (kResourceTable + 1) * kDirectoryEntrySize;
// A section header: its virtual size, address, raw size and raw data's file offset.
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kSectionVirtualSize = 8;
constexpr std::uint32_t kSectionAddress = 12;
constexpr std::uint32_t kSectionRawSize = 16;
constexpr std::uint32_t kSectionRawOffset = 20;
// A resource directory: 16 bytes, the counts of its named and its numbered entries at 12
// and 14, then its entries, the named ones first: a name or number, and an offset (of a
// directory when its top bit is set, of a data entry otherwise) from the resource
// directory's start.
constexpr std::uint32_t kResourceDirectorySize = 16;
constexpr std::uint32_t kNamedCountField = 12;
constexpr std::uint32_t kNumberedCountField = 14;
constexpr std::uint32_t kResourceEntrySize = 8;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::uint16_t kVersionType = 16;  // RT_VERSION
constexpr std::uint16_t kVersionName = 1;   // VS_VERSION_INFO
// A resource data entry: the data's address and size, a code page and a reserved word.
constexpr std::uint32_t kDataEntrySize = 16;
// The languages: PRIMARYLANGID's bits, and US English.
constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint16_t kUsEnglish = 0x0409;

// The NE header: its resource table's and its resident-name table's offsets (from the NE
// header), the second ending the first. The resource table: the alignment shift of every
// offset and length, then the types until a type 0, each of 8 bytes (its number with the
// top bit set, its count of names) followed by its names, of 12 bytes each (offset, length,
// flags, number with the top bit set, ...).
constexpr std::uint32_t kNeResourceTableField = 0x24;
constexpr std::uint32_t kNeResidentNamesField = 0x26;
constexpr std::uint32_t kNeHeaderPrefix = 0x28;
constexpr std::uint32_t kNeShiftSize = 2;
constexpr std::uint32_t kNeTypeSize = 8;
constexpr std::uint32_t kNeNameSize = 12;
constexpr std::uint32_t kNeNameLengthField = 2;
constexpr std::uint32_t kNeNameNumberField = 6;
constexpr std::uint32_t kNeNumberBit = 0x8000;
constexpr std::uint32_t kNeVersionType = kNeNumberBit | kVersionType;
constexpr std::uint32_t kNeVersionName = kNeNumberBit | kVersionName;
constexpr std::uint32_t kBitsInOffset = 32;

std::uint32_t Word(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}
std::uint32_t DWord(const unsigned char* bytes) { return Word(bytes) | Word(bytes + 2) << 16; }
std::uint32_t Clamped(std::uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

// What part of the image a section maps from the file.
struct Section {
  std::uint32_t address = 0;  // its relative virtual address
  std::uint32_t extent = 0;   // bytes of it that the file holds and the image maps
  std::uint32_t raw = 0;      // the file offset of its data
};

// The section whose data holds [address, address + size), or null. Sections do not overlap
// (ReadSections), so at most one does.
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
  // Reads up to count bytes at offset: the bytes read, 0 when none could be.
  std::uint32_t ReadSomeAt(std::uint64_t offset, void* buffer, std::uint32_t count) const {
    std::uint32_t read = 0;
    if (offset > UINT32_MAX ||
        !platform::ReadFromFile(file_, static_cast<std::uint32_t>(offset), buffer, count, &read)) {
      return 0;
    }
    return read;
  }
  // Whether the file holds [offset, offset + size).
  bool Holds(std::uint64_t offset, std::uint64_t size) const {
    unsigned char last;
    return size == 0 ? offset <= UINT32_MAX : Read(offset + size - 1, &last, 1);
  }

 private:
  FileHandle file_;
};

ImageCheck Fault(ImageKind kind, ImageFault fault, std::uint64_t at, std::uint64_t claimed,
                 std::uint64_t room) {
  ImageCheck check;
  check.kind = kind;
  check.fault = fault;
  check.offset = Clamped(at);
  check.claimed = Clamped(claimed);
  check.room = Clamped(room);
  return check;
}

// How a step of the walk ended.
enum class Step { Found, Missing, Stopped };

// The walk from the resource directory to the version resource's data entry: one entry
// followed at each level, as the loader finds a resource.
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

  // Type 16, name 1, the first of the languages there is (or the first language entry), and
  // its data entry. On Stopped, *check holds the fault (or says Unreadable).
  Step Run(const LanguageOrder& languages) {
    const std::uint16_t type = kVersionType;
    const std::uint16_t name = kVersionName;
    std::uint32_t target = 0;
    Step step = Lookup(0, &type, 1, false, &target);
    if (step != Step::Found) return step;
    step = Lookup(target & ~kSubdirectoryBit, &name, 1, false, &target);
    if (step != Step::Found) return step;
    step = Lookup(target & ~kSubdirectoryBit, languages.languages, languages.count, true, &target);
    if (step != Step::Found) return step;
    return Data(target);
  }

 private:
  Step Fail(ImageFault fault, std::uint64_t at, std::uint64_t claimed, std::uint64_t room) {
    *check_ = Fault(ImageKind::Pe, fault, at, claimed, room);
    return Step::Stopped;
  }

  // In the directory at offset (its header known to lie in the section), the numbered entry
  // of the first of ids there is (a binary search among the numbered entries, as the loader
  // searches them), or with orFirst the first entry of data. A directory is wanted at the
  // levels before the languages, a data entry at theirs; *target receives the entry's
  // offset. The entries are read at once, and lie in the section.
  Step Lookup(std::uint32_t offset, const std::uint16_t* ids, std::uint32_t idCount, bool orFirst,
              std::uint32_t* target) {
    unsigned char header[kResourceDirectorySize];
    if (!file_.Read(start_ + offset, header, sizeof header)) {
      return Fail(ImageFault::EntryCount, start_ + offset, offset, room_);
    }
    const std::uint32_t named = Word(header + kNamedCountField);
    const std::uint32_t count = named + Word(header + kNumberedCountField);
    const std::uint64_t first = static_cast<std::uint64_t>(offset) + kResourceDirectorySize;
    if (first + static_cast<std::uint64_t>(count) * kResourceEntrySize > room_) {
      return Fail(ImageFault::EntryCount, start_ + offset + kNamedCountField, count,
                  (room_ - first) / kResourceEntrySize);
    }
    if (count == 0) return Step::Missing;
    platform::UniqueMemory memory(static_cast<std::size_t>(count) * kResourceEntrySize);
    auto* const entries = static_cast<unsigned char*>(memory.Get());
    if (entries == nullptr) {
      *check_ = ImageCheck();
      return Step::Stopped;
    }
    if (!file_.Read(start_ + first, entries, count * kResourceEntrySize)) {
      return Fail(ImageFault::EntryCount, start_ + offset + kNamedCountField, count, 0);
    }
    const auto entry = [entries](std::uint32_t i) {
      return entries + static_cast<std::size_t>(i) * kResourceEntrySize;
    };
    const bool wantDirectory = !orFirst;
    std::uint32_t found = count;
    for (std::uint32_t k = 0; k < idCount && found == count; ++k) {
      std::uint32_t low = named;
      std::uint32_t high = count;  // the numbered entries in [low, high)
      while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const std::uint32_t id = Word(entry(middle));
        if (id == ids[k]) {
          found = middle;
          break;
        }
        if (id > ids[k]) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
    }
    for (std::uint32_t i = 0; orFirst && found == count && i < count; ++i) {
      if ((DWord(entry(i) + 4) & kSubdirectoryBit) == 0) found = i;
    }
    if (found == count) return Step::Missing;
    *target = DWord(entry(found) + 4);
    const std::uint32_t at = Clamped(start_ + first + std::uint64_t{found} * kResourceEntrySize);
    const bool isDirectory = (*target & kSubdirectoryBit) != 0;
    static_assert(kResourceDirectorySize == kDataEntrySize, "a directory's header or a data entry");
    if (isDirectory != wantDirectory ||
        static_cast<std::uint64_t>(*target & ~kSubdirectoryBit) + kDataEntrySize > room_) {
      return Fail(ImageFault::EntryOffset, at + 4, *target, room_);
    }
    if (!wantDirectory) check_->language = static_cast<std::uint16_t>(Word(entry(found)));
    return Step::Found;
  }

  // The data entry at offset (inside the section): its data must lie in one section's data
  // in the file.
  Step Data(std::uint32_t offset) {
    unsigned char entry[kDataEntrySize];
    const std::uint64_t entryAt = static_cast<std::uint64_t>(start_) + offset;
    if (!file_.Read(entryAt, entry, sizeof entry)) {
      return Fail(ImageFault::EntryOffset, entryAt, offset, room_);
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
    check_->found = true;
    check_->dataOffset = static_cast<std::uint32_t>(dataAt);
    check_->dataSize = size;
    return Step::Found;
  }

  const ImageReader& file_;
  const Section* sections_;
  std::uint32_t sectionCount_;
  std::uint32_t start_;  // the resource directory's file offset
  std::uint32_t room_;   // the bytes of its section from there on
  ImageCheck* check_;
};

// The PE headers read at headers (got bytes of nt, the file header whole) and the way from
// them to the version resource.
ImageCheck WalkPe(const ImageReader& image, std::uint32_t headers, const unsigned char* nt,
                  std::uint32_t got, const LanguageOrder& languages) {
  constexpr ImageKind kPe = ImageKind::Pe;
  ImageCheck check;
  check.kind = kPe;
  const std::uint32_t sectionCount = Word(nt + kSectionCountField);
  const std::uint32_t optionalSize = Word(nt + kOptionalSizeField);
  const std::uint32_t optionalRead =
      optionalSize < kOptionalPrefix ? optionalSize : kOptionalPrefix;
  const std::uint64_t optionalAt = static_cast<std::uint64_t>(headers) + kOptionalHeaderStart;
  if (got - kOptionalHeaderStart < optionalRead) {
    return Fault(kPe, ImageFault::HeadersCut, headers + kOptionalSizeField, optionalSize, 0);
  }
  const unsigned char* optional = nt + kOptionalHeaderStart;
  const std::uint32_t magic = optionalSize >= 2 ? Word(optional) : 0;
  const std::uint32_t directories = magic == kPe32Magic       ? kPe32Directories
                                    : magic == kPe32PlusMagic ? kPe32PlusDirectories
                                                              : 0;
  if (directories == 0 || optionalSize < directories) {
    return Fault(kPe, ImageFault::OptionalHeader, optionalAt, optionalSize, magic);
  }
  if (DWord(optional + directories - 4) <= kResourceTable) return check;  // no resource table
  const std::uint32_t tableAt = directories + kResourceTable * kDirectoryEntrySize;
  if (optionalSize < tableAt + kDirectoryEntrySize) {
    return Fault(kPe, ImageFault::OptionalHeader, optionalAt, optionalSize, magic);
  }
  const std::uint32_t resources = DWord(optional + tableAt);
  if (resources == 0) return check;  // no resources

  // The section table, read at once once the file is known to hold it (it may have up to
  // 65,535 sections, each in the file).
  const std::uint64_t tableStart = optionalAt + optionalSize;
  const std::uint32_t tableSize = sectionCount * kSectionHeaderSize;
  if (!image.Holds(tableStart, tableSize)) {
    return Fault(kPe, ImageFault::SectionTable, tableStart, sectionCount, 0);
  }
  platform::UniqueMemory table(tableSize + 1);
  platform::UniqueMemory kept(sizeof(Section) * (sectionCount + 1));
  auto* const raw = static_cast<unsigned char*>(table.Get());
  auto* const sections = static_cast<Section*>(kept.Get());
  if (raw == nullptr || sections == nullptr) return ImageCheck();
  if (!image.Read(tableStart, raw, tableSize)) {
    return Fault(kPe, ImageFault::SectionTable, tableStart, sectionCount, 0);
  }
  // As the loader maps them: each section from its address for its virtual size (its raw
  // size when that is 0), in ascending order without overlapping, so that every address
  // lies in one section at most; of that the file gives the raw data, the rest is zeros.
  std::uint64_t previousEnd = 0;
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const unsigned char* header = raw + static_cast<std::size_t>(i) * kSectionHeaderSize;
    const std::uint32_t virtualSize = DWord(header + kSectionVirtualSize);
    const std::uint32_t rawSize = DWord(header + kSectionRawSize);
    Section& s = sections[i];
    s.address = DWord(header + kSectionAddress);
    s.raw = DWord(header + kSectionRawOffset);
    s.extent = virtualSize != 0 && virtualSize < rawSize ? virtualSize : rawSize;
    if (s.address < previousEnd) {
      return Fault(
          kPe, ImageFault::SectionOverlap,
          tableStart + static_cast<std::uint64_t>(i) * kSectionHeaderSize + kSectionAddress,
          s.address, previousEnd);
    }
    previousEnd =
        static_cast<std::uint64_t>(s.address) + (virtualSize != 0 ? virtualSize : rawSize);
  }

  const Section* holder = SectionHolding(sections, sectionCount, resources, kResourceDirectorySize);
  const std::uint64_t start =
      holder == nullptr ? 0
                        : static_cast<std::uint64_t>(holder->raw) + (resources - holder->address);
  const std::uint32_t room = holder == nullptr ? 0 : holder->extent - (resources - holder->address);
  if (holder == nullptr || !image.Holds(start, room)) {
    return Fault(kPe, ImageFault::ResourceDirectory, optionalAt + tableAt, resources, 0);
  }
  ResourceWalk(image, sections, sectionCount, static_cast<std::uint32_t>(start), room, &check)
      .Run(languages);
  return check;
}

ImageCheck ReadPe(const ImageReader& image, std::uint32_t headers, const LanguageOrder& languages) {
  // The headers in one read, as much of them as the file holds.
  unsigned char nt[kOptionalHeaderStart + kOptionalPrefix];
  const std::uint32_t got = image.ReadSomeAt(headers, nt, sizeof nt);
  if (got < kOptionalHeaderStart) {
    return Fault(ImageKind::Pe, ImageFault::HeadersCut, headers, kOptionalHeaderStart, 0);
  }
  ImageCheck check = WalkPe(image, headers, nt, got, languages);
  if (check.kind == ImageKind::Pe) {  // not a refusal of memory
    check.machine = static_cast<std::uint16_t>(Word(nt + kMachineField));
    check.library = (Word(nt + kCharacteristicsField) & kDllCharacteristic) != 0;
  }
  return check;
}

ImageCheck ReadNe(const ImageReader& image, std::uint32_t headers) {
  constexpr ImageKind kNe = ImageKind::Ne;
  ImageCheck check;
  check.kind = kNe;
  unsigned char header[kNeHeaderPrefix];
  if (!image.Read(headers, header, sizeof header)) {
    return Fault(kNe, ImageFault::HeadersCut, headers, sizeof header, 0);
  }
  const std::uint32_t tableOffset = Word(header + kNeResourceTableField);
  const std::uint32_t tableEnd = Word(header + kNeResidentNamesField);
  if (tableEnd == tableOffset) return check;  // no resources
  const std::uint64_t tableAt = static_cast<std::uint64_t>(headers) + tableOffset;
  const std::uint32_t size = tableEnd - tableOffset;
  if (tableEnd < tableOffset || !image.Holds(tableAt, size)) {
    return Fault(kNe, ImageFault::ResourceTable, headers + kNeResourceTableField, tableOffset,
                 tableEnd);
  }
  platform::UniqueMemory memory(size);
  auto* const table = static_cast<unsigned char*>(memory.Get());
  if (table == nullptr) return ImageCheck();
  if (!image.Read(tableAt, table, size)) {
    return Fault(kNe, ImageFault::ResourceTable, headers + kNeResourceTableField, tableOffset,
                 tableEnd);
  }
  // One pass over the table: every type moves on by at least its 8 bytes.
  if (size < kNeShiftSize) return Fault(kNe, ImageFault::TypeList, tableAt, size, size);
  const std::uint32_t shift = Word(table);
  for (std::uint32_t at = kNeShiftSize;;) {
    if (size - at < 2) return Fault(kNe, ImageFault::TypeList, tableAt + at, at, size);
    const std::uint32_t type = Word(table + at);
    if (type == 0) return check;  // no version resource
    if (size - at < kNeTypeSize) return Fault(kNe, ImageFault::TypeList, tableAt + at, at, size);
    const std::uint32_t count = Word(table + at + 2);
    const std::uint32_t names = at + kNeTypeSize;
    if (static_cast<std::uint64_t>(count) * kNeNameSize > size - names) {
      return Fault(kNe, ImageFault::EntryCount, tableAt + at + 2, count,
                   (size - names) / kNeNameSize);
    }
    if (type != kNeVersionType) {
      at = names + count * kNeNameSize;
      continue;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t nameOffset = names + i * kNeNameSize;
      const unsigned char* name = table + nameOffset;
      if (Word(name + kNeNameNumberField) != kNeVersionName) continue;
      const std::uint64_t nameAt = tableAt + nameOffset;
      const std::uint64_t offset =
          shift < kBitsInOffset ? static_cast<std::uint64_t>(Word(name)) << shift : UINT64_MAX;
      const std::uint64_t length = shift < kBitsInOffset
                                       ? static_cast<std::uint64_t>(Word(name + kNeNameLengthField))
                                             << shift
                                       : UINT64_MAX;
      if (length == 0) return Fault(kNe, ImageFault::DataEmpty, nameAt, 0, 0);
      if (offset > UINT32_MAX || length > UINT32_MAX || !image.Holds(offset, length)) {
        return Fault(kNe, ImageFault::DataOutside, nameAt, offset, length);
      }
      check.found = true;
      check.dataOffset = static_cast<std::uint32_t>(offset);
      check.dataSize = static_cast<std::uint32_t>(length);
      return check;
    }
    return check;  // the type, but not its name 1
  }
}

}  // namespace

LanguageOrder ResourceLanguageOrder(const platform::Languages& languages) {
  LanguageOrder order;
  const auto add = [&order](std::uint16_t language) {
    for (std::uint32_t i = 0; i < order.count; ++i) {
      if (order.languages[i] == language) return;
    }
    order.languages[order.count++] = language;
  };
  add(0);
  add(languages.thread);
  add(languages.user);
  add(static_cast<std::uint16_t>(languages.user & kPrimaryLanguageMask));
  add(languages.system);
  add(static_cast<std::uint16_t>(languages.system & kPrimaryLanguageMask));
  add(kUsEnglish);
  return order;
}

ImageCheck FindVersionResource(FileHandle file, const LanguageOrder& languages) {
  ImageCheck check;
  const ImageReader image(file);

  // A file that cannot be read has no version; one too short for a DOS header is no image.
  unsigned char dos[kDosHeaderSize];
  std::uint32_t read = 0;
  if (!image.ReadSome(dos, sizeof dos, &read)) return check;
  check.kind = ImageKind::NoImage;
  if (read < sizeof dos || dos[0] != 'M' || dos[1] != 'Z') return check;
  // A DOS program's new-header offset may be anything: no signature there, no image.
  const std::uint32_t headers = DWord(dos + kNewHeaderField);
  unsigned char signature[kSignatureSize];
  const std::uint32_t got = image.ReadSomeAt(headers, signature, sizeof signature);
  if (got >= 2 && signature[0] == 'N' && signature[1] == 'E') return ReadNe(image, headers);
  if (got < kSignatureSize || signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 ||
      signature[3] != 0) {
    return check;
  }
  return ReadPe(image, headers, languages);
}

}  // namespace application
