// Reading a program file's version block (the VS_VERSIONINFO tree of its version resource)
// within the bytes read: the whole tree is checked first, and values are then looked up
// by name, never past the end of their node. The block comes from the file, which anyone
// who can write it may have made up: no length in it is believed before it is checked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace application {

// The two layouts of a version block. Every node is a length (16 bits, its whole size in
// bytes), its value's length, in the 32-bit layout a type (1: text, 0: bytes), then its
// name (its key), terminated, padded to 4 bytes, its value, padded to 4 bytes, and its
// children up to its end. Offsets are counted from the block's start, which is aligned.
enum class BlockLayout {
  Wide,  // 32-bit: names and texts in UTF-16; a text's length counts UTF-16 units
  Ansi,  // 16-bit: names and texts in ANSI, no type; every length counts bytes
};

// The first fault CheckVersionBlock finds, and which length it lies in.
enum class BlockFault {
  None,
  ShorterThanHeader,  // the block holds no root node's header
  RootLength,         // the root's length is shorter than its header or longer than the block
  ChildLength,        // a child's length is shorter than its header or runs past its parent
  KeyUnterminated,    // a node's name has no terminator inside the node
  ValueLength,        // a node's value runs past the node's end
  TooDeep,            // nodes nested deeper than kDeepestVersionNode
};

// How deep nodes may nest, the root counted: a version resource has four levels (the root,
// "StringFileInfo", a string table, a string); a block nested deeper is taken for damaged.
constexpr std::size_t kDeepestVersionNode = 16;

// What CheckVersionBlock found. On a fault, offset is where the node at fault starts;
// claimed is the length it gives (for ValueLength: the value's, in bytes; for TooDeep: the
// depth), and room what there is for it (the block's bytes, the bytes left in the parent,
// or in the node after its name). Unused numbers are 0.
struct BlockCheck {
  BlockFault fault = BlockFault::None;
  BlockLayout layout = BlockLayout::Wide;
  std::uint32_t offset = 0;
  std::uint32_t claimed = 0;
  std::uint32_t room = 0;

  bool Sound() const { return fault == BlockFault::None; }
};

// Checks the tree of block (size bytes, as read) against its bytes: the root's length
// within the block, every child within its parent, every name terminated inside its node,
// every value (bytes, UTF-16 units for a text of the 32-bit layout, bytes in the 16-bit
// one) within its node. The layout is told as the system's reader tells it: the 16-bit one
// has a printable character where the 32-bit one has its type. A child of length 0, like
// a piece of the parent too small for a header, ends the parent's children, as it does for
// the system's reader. Reads nothing outside [block, block + size).
BlockCheck CheckVersionBlock(const unsigned char* block, std::size_t size);

// A value of a node: where its bytes start in the block, how many bytes it has, and whether
// the node says it is text.
struct BlockValue {
  std::size_t offset = 0;
  std::size_t bytes = 0;
  bool text = false;
};

// Looks up path, names separated by backslashes ("\VarFileInfo\Translation"), from the
// root of a block that CheckVersionBlock found sound with layout: each name is the first
// child whose name is the same but for the case of ASCII letters, as the system's reader
// compares names; as it does, a child of length 0 (which ends the children) is still taken
// by its name, its name and value then within the parent, and it has no children of its
// own. Returns false when a name is not found; on true, *value lies inside the node found.
bool FindBlockValue(const unsigned char* block, std::size_t size, BlockLayout layout,
                    const char* path, BlockValue* value);

}  // namespace application
