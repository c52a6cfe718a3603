// The version block's own reader: every length of the tree checked against the bytes read,
// and values looked up by name inside their nodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/version_block.h"
#include "fake_platform/version_tree.h"

namespace {

using application::BlockCheck;
using application::BlockFault;
using application::BlockLayout;
using application::BlockValue;
using fake::VersionLayout;
using fake::VersionNode;

const VersionNode& Tree() {
  static const VersionNode tree = fake::ProgramVersionTree(0x0409, 1252, "3.10");
  return tree;
}

constexpr char kStrings[] = "StringFileInfo";
constexpr char kFileVersion[] = "StringFileInfo\\040904E4\\FileVersion";
constexpr char kTranslation[] = "VarFileInfo\\Translation";

std::string Usual(VersionLayout layout = VersionLayout::Wide) {
  return fake::VersionBlockBytes(Tree(), layout);
}
std::size_t At(const char* path, VersionLayout layout = VersionLayout::Wide) {
  return fake::NodeOffset(Tree(), path, layout);
}
std::size_t LengthAt(const std::string& block, std::size_t offset) {
  return static_cast<unsigned char>(block[offset]) |
         static_cast<std::size_t>(static_cast<unsigned char>(block[offset + 1])) << 8;
}
// The usual block with the 16-bit word at offset set to word.
std::string Patched(std::size_t offset, std::size_t word,
                    VersionLayout layout = VersionLayout::Wide) {
  std::string block = Usual(layout);
  fake::PatchWord(block, offset, static_cast<std::uint16_t>(word));
  return block;
}

// The bytes in a heap block of exactly their size, so that a read past them is caught.
class ExactCopy {
 public:
  explicit ExactCopy(const std::string& bytes)
      : size_(bytes.size()), bytes_(new unsigned char[bytes.size()]) {
    std::copy(bytes.begin(), bytes.end(), bytes_.get());
  }
  const unsigned char* Data() const { return bytes_.get(); }
  std::size_t Size() const { return size_; }

 private:
  std::size_t size_;
  std::unique_ptr<unsigned char[]> bytes_;
};

BlockCheck Check(const std::string& bytes) {
  const ExactCopy copy(bytes);
  return application::CheckVersionBlock(copy.Data(), copy.Size());
}

// A chain of nodes nested levels deep, the root counted.
std::string Nested(std::size_t levels) {
  VersionNode node{"leaf", true, "x", {}};
  for (std::size_t i = 1; i < levels; ++i) node = {"level", true, "", {node}};
  return fake::VersionBlockBytes(node);
}

struct BlockCase {
  const char* name;
  std::string bytes;
  BlockFault fault;
  BlockLayout layout;
  std::size_t offset;
  std::size_t claimed;
  std::size_t room;
};

TEST(VersionBlock, ChecksEveryLengthAgainstTheBytesRead) {
  using F = BlockFault;
  const BlockLayout wide = BlockLayout::Wide;
  const BlockLayout ansi = BlockLayout::Ansi;
  const std::size_t size = Usual().size();
  const std::size_t strings = At(kStrings);
  const std::size_t stringsRoom = size - strings;
  const std::size_t fileVersion = At(kFileVersion);
  const std::size_t translation = At(kTranslation);
  const std::size_t ansiFileVersion = At(kFileVersion, VersionLayout::Ansi);
  std::string trailingZeros = Usual() + std::string(8, '\0');
  fake::PatchWord(trailingZeros, 0, static_cast<std::uint16_t>(size + 8));
  const BlockCase cases[] = {
      {"a sound 32-bit block", Usual(), F::None, wide, 0, 0, 0},
      {"a sound 16-bit block", Usual(VersionLayout::Ansi), F::None, ansi, 0, 0, 0},
      {"room past the block, as the system reads it", Usual() + std::string(size + 4, '\x5A'),
       F::None, wide, 0, 0, 0},
      {"a child of length 0 ends the children", trailingZeros, F::None, wide, 0, 0, 0},
      {"sixteen levels", Nested(16), F::None, wide, 0, 0, 0},
      {"no bytes", "", F::ShorterThanHeader, wide, 0, 5, 0},
      {"shorter than any header", std::string("\x08\x00\x00", 3), F::ShorterThanHeader, wide, 0, 5,
       3},
      {"shorter than a 32-bit header", Usual().substr(0, 5), F::ShorterThanHeader, wide, 0, 6, 5},
      {"the root longer than the block", Patched(0, 0xFFFF), F::RootLength, wide, 0, 0xFFFF, size},
      {"the root shorter than its header", Patched(0, 4), F::RootLength, wide, 0, 4, size},
      {"a child longer than its parent", Patched(strings, stringsRoom + 4), F::ChildLength, wide,
       strings, stringsRoom + 4, stringsRoom},
      {"a child shorter than its header", Patched(translation, 5), F::ChildLength, wide,
       translation, 5, LengthAt(Usual(), At("VarFileInfo")) - (translation - At("VarFileInfo"))},
      {"a name unterminated in its node", Patched(fileVersion, 12), F::KeyUnterminated, wide,
       fileVersion, 12, 6},
      {"a text longer than its node", Patched(fileVersion + 2, 0x100), F::ValueLength, wide,
       fileVersion, 0x200, 10},  // "3.10" and its terminator
      {"the translation longer than its node", Patched(translation + 2, 6), F::ValueLength, wide,
       translation, 6, 4},
      {"nested deeper than sixteen levels", Nested(17), F::TooDeep, wide, 15 * 20, 17, 16},
      {"16-bit: the root longer than the block", Patched(0, 0xFFFF, VersionLayout::Ansi),
       F::RootLength, ansi, 0, 0xFFFF, Usual(VersionLayout::Ansi).size()},
      {"16-bit: a text longer than its node",
       Patched(ansiFileVersion + 2, 0x40, VersionLayout::Ansi), F::ValueLength, ansi,
       ansiFileVersion, 0x40, 5},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockCheck check = Check(c.bytes);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.Sound(), c.fault == BlockFault::None);
    if (c.bytes.size() > 4) {
      EXPECT_EQ(check.layout, c.layout);
    }
    EXPECT_EQ(check.offset, c.offset);
    EXPECT_EQ(check.claimed, c.claimed);
    EXPECT_EQ(check.room, c.room);
  }
}

// A resource cut anywhere: the root claims more than is there.
TEST(VersionBlock, RefusesEveryCutOfASoundBlock) {
  for (const VersionLayout layout : {VersionLayout::Wide, VersionLayout::Ansi}) {
    const std::string block = Usual(layout);
    const std::size_t header = layout == VersionLayout::Wide ? 6 : 4;
    for (std::size_t size = 0; size < block.size(); ++size) {
      const BlockCheck check = Check(block.substr(0, size));
      EXPECT_EQ(check.fault,
                size < 5 || size < header ? BlockFault::ShorterThanHeader : BlockFault::RootLength)
          << size;
    }
  }
}

struct FindCase {
  const char* path;
  bool found;
  std::string value;  // on found: the value's bytes
  bool text;
};

TEST(VersionBlock, FindsValuesByNameIgnoringTheCaseOfLetters) {
  VersionNode tree = Tree();
  tree.children[0].children[0].children.push_back({"FileVersion", true, "9.9", {}});
  tree.children[0].children[0].children.push_back({"Empty", true, "", {}});
  for (const VersionLayout layout : {VersionLayout::Wide, VersionLayout::Ansi}) {
    const bool wide = layout == VersionLayout::Wide;
    const std::string block = fake::VersionBlockBytes(tree, layout);
    const ExactCopy copy(block);
    const BlockLayout readAs = wide ? BlockLayout::Wide : BlockLayout::Ansi;
    ASSERT_TRUE(application::CheckVersionBlock(copy.Data(), copy.Size()).Sound());
    const std::string version =
        wide ? fake::Words({'3', '.', '1', '0', 0}) : std::string("3.10\0", 5);
    const FindCase cases[] = {
        {"\\StringFileInfo\\040904e4\\FileVersion", true, version, wide},  // the first of two
        {"StringFileInfo\\040904E4\\fileversion", true, version, wide},
        {"\\StringFileInfo\\040904e4\\Empty", true,
         wide ? std::string(2, '\0') : std::string(1, '\0'), wide},
        {"\\VarFileInfo\\Translation", true, fake::Words({0x0409, 1252}), false},
        {"\\", true, tree.value, false},
        {"\\StringFileInfo\\040904e4\\Comments", false, "", false},
        {"\\StringFileInfo\\040904e\\FileVersion", false, "", false},
        {"\\VarFileInfo\\Translation\\More", false, "", false},
    };
    for (const FindCase& c : cases) {
      SCOPED_TRACE(std::string(c.path) + (wide ? " (32-bit)" : " (16-bit)"));
      BlockValue value;
      ASSERT_EQ(application::FindBlockValue(copy.Data(), copy.Size(), readAs, c.path, &value),
                c.found);
      if (!c.found) continue;
      ASSERT_LE(value.offset + value.bytes, block.size());
      EXPECT_EQ(block.substr(value.offset, value.bytes), c.value);
      EXPECT_EQ(value.text, c.text);
    }
  }
}

TEST(VersionBlock, FindsNothingPastAFault) {
  const std::string block = Patched(At(kFileVersion), 12);
  const ExactCopy copy(block);
  BlockValue value;
  EXPECT_FALSE(application::FindBlockValue(copy.Data(), copy.Size(), BlockLayout::Wide,
                                           "\\StringFileInfo\\040904e4\\FileVersion", &value));
  EXPECT_FALSE(application::FindBlockValue(copy.Data(), copy.Size(), BlockLayout::Ansi,
                                           "\\VarFileInfo\\Translation", &value))
      << "a block read in the other layout";
}

}  // namespace
