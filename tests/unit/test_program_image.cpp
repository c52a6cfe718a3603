// The DLL's own reader of a program file's way to its version resource, against the file's
// bytes: crafted PE and NE files, each with one number on the way wrong, the languages the
// loader takes, and the work a hostile file costs against a sound one of its size.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "application/program_image.h"
#include "application/version_probe.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/pe_image.h"
#include "fake_platform/version_tree.h"
#include "platform/guards.h"

namespace {

using application::ImageCheck;
using application::ImageFault;
using application::ImageKind;
using fake::PatchDWord;
using fake::PatchWord;
using fake::PeImageLayout;

constexpr char kProgram[] = "C:\\Vexilon\\Vexilon.exe";
const std::string kData(0x40, 'v');

// What the reader finds in the file's bytes, read as the probe reads it (in the world's
// languages); *world, when given, keeps the calls.
ImageCheck FindIn(const std::string& bytes, fake::World& world) {
  world.files[kProgram] = bytes;
  ImageCheck check;
  {
    const platform::UniqueFile file(platform::OpenFileForReading(kProgram));
    check = application::FindVersionResource(
        file.Get(), application::ResourceLanguageOrder(platform::GetLanguages()));
  }
  EXPECT_EQ(world.Held(), "") << "nothing held but the file";
  return check;
}
ImageCheck FindIn(const std::string& bytes) {
  fake::World world;
  return FindIn(bytes, world);
}

struct ImageCase {
  const char* name;
  std::function<void(std::string&, const PeImageLayout&)> damage;
  ImageKind kind;
  ImageFault fault;
  bool found = false;           // when sound
  std::uint32_t languages = 1;  // of the image damaged
};

TEST(ProgramImage, EveryNumberOnTheWayToTheVersionIsCheckedAgainstTheFile) {
  using F = ImageFault;
  using K = ImageKind;
  const auto none = [](std::string&, const PeImageLayout&) {};
  const ImageCase cases[] = {
      {"a sound image", none, K::Pe, F::None, true},
      {"three languages", none, K::Pe, F::None, true, 3},
      {"36 languages, as Wine's kernel32.dll has", none, K::Pe, F::None, true, 36},
      {"too short for a DOS header", [](std::string& b, const PeImageLayout&) { b.resize(63); },
       K::NoImage, F::None},
      {"no MZ", [](std::string& b, const PeImageLayout&) { b[0] = 'Z'; }, K::NoImage, F::None},
      {"a DOS program whose new-header offset lies past the end",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.newHeaderField, 0xFFFFFFF0);
       },
       K::NoImage, F::None},
      {"an LE file",
       [](std::string& b, const PeImageLayout& at) { b.replace(at.headers, 2, "LE"); }, K::NoImage,
       F::None},
      {"the file cut inside the file header",
       [](std::string& b, const PeImageLayout& at) { b.resize(at.headers + 10); }, K::Pe,
       F::HeadersCut},
      {"the file cut inside the optional header",
       [](std::string& b, const PeImageLayout& at) { b.resize(at.optional + 0x40); }, K::Pe,
       F::HeadersCut},
      {"an optional header of no known kind",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.optional, 0x107); }, K::Pe,
       F::OptionalHeader},
      {"an optional header too short for its resource table",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.optionalSize, 0x70); }, K::Pe,
       F::OptionalHeader},
      {"no resource table entries",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.resourceTable - 20, 2); },
       K::Pe, F::None},
      {"no resources",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.resourceTable, 0); }, K::Pe,
       F::None},
      {"the section table past the end",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.sectionCount, 60); }, K::Pe,
       F::SectionTable},
      {"65,535 sections claimed",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.sectionCount, 0xFFFF); },
       K::Pe, F::SectionTable},
      {"a section one byte into the section before it",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.codeSection + 8, 0x1001); },
       K::Pe, F::SectionOverlap},
      {"the sections out of order",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.codeSection + 12, 0x3000); },
       K::Pe, F::SectionOverlap},
      {"a raw size one more than the virtual size",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.resourceVirtualSize, 0x3FF);
       },
       K::Pe, F::None, true},
      {"the resource table outside the image",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.resourceTable, 0x7FFFFFF0); },
       K::Pe, F::ResourceDirectory},
      {"the resource section's data past the end of the file",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.resourceRawSize, 0x10000);
         PatchDWord(b, at.resourceVirtualSize, 0);
       },
       K::Pe, F::ResourceDirectory},
      {"the root's entry count too large",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.rootIdCount, 0x200); }, K::Pe,
       F::EntryCount},
      {"the languages' entry count 65,535",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.languagesIdCount, 0xFFFF); },
       K::Pe, F::EntryCount},
      {"the type's directory outside the section",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.typeEntry + 4, 0x80000400); },
       K::Pe, F::EntryOffset},
      {"the type's entry naming data, not a directory",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.typeEntry + 4, 0x18); },
       K::Pe, F::EntryOffset},
      {"a language's entry naming a directory",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.languageEntry + 4, 0x80000300);
       },
       K::Pe, F::EntryOffset},
      {"a language's data entry past the section",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.languageEntry + 4, 0x3F8); },
       K::Pe, F::EntryOffset},
      {"the type's directory is the root itself (a loop)",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.typeEntry + 4, 0x80000000); },
       K::Pe, F::None},
      {"the data entry outside the image",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry, 0x7FFFFFF0); },
       K::Pe, F::DataOutside},
      {"the data entry before every section",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry, 0x10); }, K::Pe,
       F::DataOutside},
      {"the data straddling the section's end",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry, 0x23F0); }, K::Pe,
       F::DataOutside},
      {"the data straddling the end of a section inside the file",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry, 0x10F0); }, K::Pe,
       F::DataOutside},
      {"the data past the section's virtual size",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.resourceVirtualSize, 0x360);
       },
       K::Pe, F::DataOutside},
      {"the data's size wrapping round",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry + 4, 0xFFFFFFF0); },
       K::Pe, F::DataOutside},
      {"the data in a section whose data the file does not hold",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.codeSection + 20, 0x7F0);  // the code section's data from near the end
         PatchDWord(b, at.dataEntry, 0x1000);
       },
       K::Pe, F::DataOutside},
      {"the data's size 0",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry + 4, 0); }, K::Pe,
       F::DataEmpty},
      {"no version type among the resources",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.typeEntry, 3); }, K::Pe,
       F::None},
      {"a version resource named 2, not 1",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.nameEntry, 2); }, K::Pe,
       F::None},
      {"no languages",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.languagesIdCount, 0); }, K::Pe,
       F::None},
  };
  for (const bool plus : {false, true}) {
    for (const ImageCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (plus ? " (PE32+)" : " (PE32)"));
      std::string bytes = fake::PeImageBytes(kData, plus, c.languages);
      c.damage(bytes, fake::PeLayout(plus));
      const ImageCheck check = FindIn(bytes);
      EXPECT_EQ(check.kind, c.kind);
      EXPECT_EQ(check.fault, c.fault)
          << "at " << check.offset << ", " << check.claimed << " for " << check.room;
      EXPECT_EQ(check.found, c.found);
      if (c.found) {
        EXPECT_EQ(check.dataOffset, fake::PeLayout(plus).data);
        EXPECT_EQ(check.dataSize, kData.size());
      }
    }
  }
}

TEST(ProgramImage, ASixteenBitFileIsReadThroughItsResourceTable) {
  using F = ImageFault;
  const fake::NeImageLayout at = fake::NeLayout();
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    ImageFault fault;
    bool found;
  };
  const Case cases[] = {
      {"a sound file", [](std::string&) {}, F::None, true},
      {"the file cut inside the NE header", [&](std::string& b) { b.resize(at.headers + 0x20); },
       F::HeadersCut, false},
      {"no resource table", [&](std::string& b) { PatchWord(b, at.residentNamesField, 0x40); },
       F::None, false},
      {"a table that ends before it starts",
       [&](std::string& b) { PatchWord(b, at.residentNamesField, 0x20); }, F::ResourceTable, false},
      {"a table past the end of the file",
       [&](std::string& b) { PatchWord(b, at.residentNamesField, 0xFFF0); }, F::ResourceTable,
       false},
      {"the first type's count too large",
       [&](std::string& b) { PatchWord(b, at.firstType + 2, 0x4000); }, F::EntryCount, false},
      {"the version type's count too large",
       [&](std::string& b) { PatchWord(b, at.versionCount, 2); }, F::EntryCount, false},
      {"the list of types not ended in the table",
       [&](std::string& b) {
         PatchWord(b, at.versionType, 0x8005);
         PatchWord(b, at.endOfTypes, 0x8004);
       },
       F::TypeList, false},
      {"a table of one byte", [&](std::string& b) { PatchWord(b, at.residentNamesField, 0x41); },
       F::TypeList, false},
      {"no version type", [&](std::string& b) { PatchWord(b, at.versionType, 0x8005); }, F::None,
       false},
      {"a version resource named 2",
       [&](std::string& b) { PatchWord(b, at.versionName + 6, 0x8002); }, F::None, false},
      {"an alignment shift of 40", [&](std::string& b) { PatchWord(b, at.resourceTable, 40); },
       F::DataOutside, false},
      {"the data past the end", [&](std::string& b) { PatchWord(b, at.versionName, 0x7000); },
       F::DataOutside, false},
      {"the data's length 0", [&](std::string& b) { PatchWord(b, at.versionName + 2, 0); },
       F::DataEmpty, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = fake::NeImageBytes(kData);
    c.damage(bytes);
    const ImageCheck check = FindIn(bytes);
    EXPECT_EQ(check.kind, ImageKind::Ne);
    EXPECT_EQ(check.fault, c.fault)
        << "at " << check.offset << ", " << check.claimed << " for " << check.room;
    EXPECT_EQ(check.found, c.found);
    if (c.found) {
      EXPECT_EQ(check.dataOffset, at.data);
      EXPECT_EQ(check.dataSize, 0x40u);
    }
  }
}

// The language entry taken, as the loader takes it for a resource asked for in no
// particular language.
TEST(ProgramImage, TakesTheLanguageTheLoaderTakes) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> entries;  // in ascending order, as linkers write them
    platform::Languages languages;       // thread, user, system
    std::uint16_t taken;
  };
  const Case cases[] = {
      {"US English among others", {0x0407, 0x0409, 0x040C}, {0x0409, 0x0409, 0x0409}, 0x0409},
      {"the thread's language first", {0x0407, 0x0409, 0x040C}, {0x040C, 0x0407, 0x0409}, 0x040C},
      {"the user's", {0x0407, 0x0409, 0x040C}, {0x0411, 0x0407, 0x0409}, 0x0407},
      {"the user's primary language, sublanguage neutral",
       {0x0007, 0x0409},
       {0x0C07, 0x0C07, 0x0C07},
       0x0007},
      {"the system's", {0x0407, 0x040C}, {0x0411, 0x0411, 0x040C}, 0x040C},
      {"language-neutral before all", {0x0000, 0x0407, 0x0409}, {0x0407, 0x0407, 0x0407}, 0x0000},
      {"US English when the user's is not there",
       {0x0407, 0x0409},
       {0x0411, 0x0411, 0x0411},
       0x0409},
      {"otherwise the first", {0x0407, 0x040C}, {0x0411, 0x0411, 0x0411}, 0x0407},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes =
        fake::PeImageBytes(kData, false, static_cast<std::uint32_t>(c.entries.size()));
    const PeImageLayout at = fake::PeLayout();
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      PatchDWord(bytes, at.languageEntry + 8 * i, c.entries[i]);
    }
    fake::World world;
    world.languages = c.languages;
    const ImageCheck check = FindIn(bytes, world);
    EXPECT_TRUE(check.found);
    EXPECT_EQ(check.language, c.taken);
  }
}

// The probe's reads of the program file, and the bytes it asked for in all.
struct Work {
  std::size_t reads = 0;
  std::size_t bytes = 0;
};
Work ProbeWork(const std::string& bytes) {
  fake::World world;
  world.files[kProgram] = bytes;
  application::ProbeVersion(kProgram);
  Work work;
  for (const std::string& call : world.CallsOf(fake::Op::ReadFromFile)) {
    ++work.reads;
    work.bytes += std::stoul(call.substr(call.find('|') + 1));
  }
  EXPECT_EQ(world.Held(), "");
  return work;
}

// A hostile file costs a few reads and a small multiple of its size, as a sound file of its
// size does: every count the file gives is walked at most once, and each directory is read
// at once.
TEST(ProgramImage, AHostileFileCostsWhatASoundFileOfItsSizeCosts) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string nameless = fake::PeImageBytes(std::string(0xF000, 'v'));
  PatchDWord(nameless, fake::PeLayout().nameEntry, 2);
  const Case cases[] = {
      {"a root of 1,000 types 16, each with 1,000 names", fake::SquareDirectoryImage(1000)},
      {"a root of 4,000 types 16, each with 4,000 names", fake::SquareDirectoryImage(4000)},
      {"60 languages in a file of 64 KiB", fake::PeImageBytes(std::string(0xF000, 'v'), false, 60)},
      {"a file of 64 KiB without a version resource", nameless},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (" (" + std::to_string(c.bytes.size()) + " bytes)"));
    const Work work = ProbeWork(c.bytes);
    const Work sound = ProbeWork(fake::PeImageBytes(std::string(c.bytes.size(), 'v')));
    EXPECT_LE(work.reads, 16u);
    EXPECT_LE(work.bytes, 2 * c.bytes.size());
    EXPECT_LE(work.bytes, 2 * sound.bytes)
        << work.bytes << " bytes in " << work.reads << " reads; a sound file's " << sound.bytes
        << " in " << sound.reads;
  }
}

// A read that fails, at whatever step (the file cut or changed under the reader, a disk
// error), leaves no version found and nothing held: no step takes the bytes it asked for as
// read.
TEST(ProgramImage, AReadThatFailsIsNeverTakenForBytes) {
  const std::pair<const char*, std::string> files[] = {
      {"PE32", fake::PeImageBytes(kData)},
      {"PE32+", fake::PeImageBytes(kData, true)},
      {"NE", fake::NeImageBytes(kData)},
  };
  for (const auto& [kind, bytes] : files) {
    int reads = 0;
    {
      fake::World sound;
      ASSERT_TRUE(FindIn(bytes, sound).found) << kind;
      reads = sound.CountOf(fake::Op::ReadFromFile);
    }
    for (int n = 1; n <= reads; ++n) {
      SCOPED_TRACE(std::string(kind) + ", read " + std::to_string(n) + " of " +
                   std::to_string(reads) + " fails");
      fake::World world;
      world.failOnNthCall[fake::Op::ReadFromFile] = n;
      EXPECT_FALSE(FindIn(bytes, world).found);
    }
  }
}

// The file header's machine and its DLL mark, taken from the headers already read, whether
// or not the way on to the version resource holds together.
TEST(ProgramImage, TellsTheProcessorAndWhetherTheImageIsADll) {
  struct Case {
    const char* name;
    bool plus;
    std::function<void(std::string&, const PeImageLayout&)> change;
    std::uint16_t machine;
    bool library;
  };
  const Case cases[] = {
      {"a program for x86", false, [](std::string&, const PeImageLayout&) {}, 0x14C, false},
      {"a DLL for x64", true,
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.headers + 22, 0x2022); },
       0x8664, true},
      {"a damaged optional header", false,
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.optional, 0x107); }, 0x14C,
       false},
      {"the file cut inside the file header", true,
       [](std::string& b, const PeImageLayout& at) { b.resize(at.headers + 10); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = fake::PeImageBytes(kData, c.plus);
    c.change(bytes, fake::PeLayout(c.plus));
    const ImageCheck check = FindIn(bytes);
    EXPECT_EQ(check.kind, ImageKind::Pe);
    EXPECT_EQ(check.machine, c.machine);
    EXPECT_EQ(check.library, c.library);
  }
  EXPECT_EQ(FindIn(fake::NeImageBytes(kData)).machine, 0) << "an NE file has no PE file header";
}

TEST(ProgramImage, AnEmptyFileCannotBeRead) { EXPECT_EQ(FindIn("").kind, ImageKind::Unreadable); }

}  // namespace
