// Version blocks as program files hold them (VS_VERSIONINFO), made from a tree of nodes, in
// the 32-bit layout (UTF-16 names and texts) or the 16-bit one (ANSI): for the fake's
// program files, and for tests that damage a block's lengths on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform/pe_image.h"

namespace fake {

// One node: its name, its value and its children. A text value is written with its
// terminator, in UTF-16 (each ANSI character widened as windows-1252 reads it) in the 32-bit
// layout; bytes are written as they are. A node with children and an empty value has no
// value at all, as resource compilers write a block.
struct VersionNode {
  std::string name;
  bool text = false;
  std::string value;
  std::vector<VersionNode> children;
};

enum class VersionLayout { Wide, Ansi };

// The block of the tree: each node's length, its value's length (UTF-16 units for a text
// in the 32-bit layout, bytes otherwise) and type, its name, padding to 4 bytes, its value,
// padding, and its children, each starting at a multiple of 4 bytes; a node's length ends
// right after its last child (or value), as resource compilers write it.
std::string VersionBlockBytes(const VersionNode& root, VersionLayout layout = VersionLayout::Wide);

// Where the node named by path (names separated by backslashes, "" for the root) starts in
// the block VersionBlockBytes makes of root with the layout, for tests that patch it.
std::size_t NodeOffset(const VersionNode& root, const std::string& path,
                       VersionLayout layout = VersionLayout::Wide);

// The tree of a program's version resource as resource compilers write it: the fixed file
// information in the root, "StringFileInfo" with the string table the translation entry
// names (eight hexadecimal digits, upper case) holding "FileVersion" when given, and
// "VarFileInfo" with "Translation": the language and the code page.
VersionNode ProgramVersionTree(std::uint16_t language, std::uint16_t codePage,
                               const std::optional<std::string>& fileVersion);

// The bytes of 16-bit words, little-endian, as a value or a patch.
std::string Words(const std::vector<std::uint16_t>& words);

// PatchWord, which sets a 16-bit word of a block, is in pe_image.h.

}  // namespace fake
