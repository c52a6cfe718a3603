#include "version_block.h"

namespace application {
namespace {

constexpr std::size_t kWideHeaderSize = 6;  // length, value's length, type
constexpr std::size_t kAnsiHeaderSize = 4;  // length, value's length
constexpr std::size_t kValueLengthOffset = 2;
constexpr std::size_t kTypeOffset = 4;
constexpr std::size_t kAlignment = 4;
// The byte that tells the layouts apart: the 32-bit layout's type (0 or 1) stands where the
// 16-bit layout has the first character of the root's name.
constexpr std::size_t kLayoutByte = 4;
constexpr unsigned char kFirstPrintable = 0x20;

std::size_t Align(std::size_t offset) { return (offset + kAlignment - 1) & ~(kAlignment - 1); }

// A little-endian 16-bit word; offset + 2 lies within the bytes checked by the caller.
std::uint16_t WordAt(const unsigned char* block, std::size_t offset) {
  return static_cast<std::uint16_t>(block[offset] | (block[offset + 1] << 8));
}

std::size_t HeaderSize(BlockLayout layout) {
  return layout == BlockLayout::Wide ? kWideHeaderSize : kAnsiHeaderSize;
}
std::size_t UnitSize(BlockLayout layout) { return layout == BlockLayout::Wide ? 2 : 1; }

BlockCheck Fault(BlockCheck check, BlockFault fault, std::size_t offset, std::size_t claimed,
                 std::size_t room) {
  check.fault = fault;
  check.offset = static_cast<std::uint32_t>(offset);
  check.claimed = static_cast<std::uint32_t>(claimed);
  check.room = static_cast<std::uint32_t>(room);
  return check;
}

// A node whose length has been checked: it lies in [at, end) inside the block, and holds at
// least a header.
struct Node {
  std::size_t at = 0;
  std::size_t end = 0;
  std::size_t nameAt = 0;
  std::size_t nameUnits = 0;  // without the terminator
  BlockValue value;
  std::size_t childrenAt = 0;
};

// The parts of the node at `at` of the given length: its name must end, and its value fit,
// inside it. On a fault, *check says which.
bool ReadNode(const unsigned char* block, BlockLayout layout, std::size_t at, std::size_t length,
              Node* node, BlockCheck* check) {
  const std::size_t unit = UnitSize(layout);
  node->at = at;
  node->end = at + length;
  node->nameAt = at + HeaderSize(layout);
  std::size_t next = node->nameAt;
  for (;;) {
    if (node->end - next < unit) {
      *check = Fault(*check, BlockFault::KeyUnterminated, at, length, node->end - node->nameAt);
      return false;
    }
    const bool terminator = (unit == 2 ? WordAt(block, next) : block[next]) == 0;
    next += unit;
    if (terminator) break;
  }
  node->nameUnits = (next - node->nameAt) / unit - 1;

  const bool text = layout == BlockLayout::Wide && WordAt(block, at + kTypeOffset) != 0;
  const std::size_t valueBytes =
      static_cast<std::size_t>(WordAt(block, at + kValueLengthOffset)) * (text ? 2 : 1);
  const std::size_t valueAt = Align(next);
  if (valueBytes > 0 && (valueAt > node->end || node->end - valueAt < valueBytes)) {
    *check = Fault(*check, BlockFault::ValueLength, at, valueBytes,
                   valueAt < node->end ? node->end - valueAt : 0);
    return false;
  }
  node->value = {valueAt < node->end ? valueAt : node->end, valueBytes, text};
  node->childrenAt = Align(valueAt + valueBytes);
  return true;
}

enum class Next { Child, Empty, End, Fault };

// The child at `at` among the children of a parent that ends at end: its length in
// *length. A child of length 0 (Empty), or what is left too small for a header, ends the
// children.
Next NextChild(const unsigned char* block, BlockLayout layout, std::size_t at, std::size_t end,
               std::size_t* length, BlockCheck* check) {
  const std::size_t header = HeaderSize(layout);
  if (at >= end || end - at < header) return Next::End;
  *length = WordAt(block, at);
  if (*length == 0) return Next::Empty;
  if (*length < header || *length > end - at) {
    *check = Fault(*check, BlockFault::ChildLength, at, *length, end - at);
    return Next::Fault;
  }
  return Next::Child;
}

// The root node, its length checked against the block's size.
bool ReadRoot(const unsigned char* block, std::size_t size, Node* root, BlockCheck* check) {
  if (size <= kLayoutByte) {
    *check = Fault(*check, BlockFault::ShorterThanHeader, 0, kLayoutByte + 1, size);
    return false;
  }
  check->layout = block[kLayoutByte] >= kFirstPrintable ? BlockLayout::Ansi : BlockLayout::Wide;
  const std::size_t header = HeaderSize(check->layout);
  if (size < header) {
    *check = Fault(*check, BlockFault::ShorterThanHeader, 0, header, size);
    return false;
  }
  const std::size_t length = WordAt(block, 0);
  if (length < header || length > size) {
    *check = Fault(*check, BlockFault::RootLength, 0, length, size);
    return false;
  }
  return ReadNode(block, check->layout, 0, length, root, check);
}

char LowerAscii(unsigned c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool IsNamed(const unsigned char* block, BlockLayout layout, const Node& node, const char* name,
             std::size_t length) {
  if (node.nameUnits != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned unit =
        layout == BlockLayout::Wide ? WordAt(block, node.nameAt + 2 * i) : block[node.nameAt + i];
    const auto wanted = static_cast<unsigned char>(name[i]);
    if (unit >= 0x80 || LowerAscii(unit) != LowerAscii(wanted)) return false;
  }
  return true;
}

}  // namespace

BlockCheck CheckVersionBlock(const unsigned char* block, std::size_t size) {
  BlockCheck check;
  Node root;
  if (!ReadRoot(block, size, &root, &check)) return check;
  const BlockLayout layout = check.layout;

  // The children being walked at each level: where the next one starts, where its parent
  // ends. Only a node with room for a child's header after its value is entered.
  struct Level {
    std::size_t next;
    std::size_t end;
  };
  Level levels[kDeepestVersionNode - 1];
  std::size_t depth = 0;
  levels[depth++] = {root.childrenAt, root.end};
  while (depth > 0) {
    Level& level = levels[depth - 1];
    std::size_t length = 0;
    const Next next = NextChild(block, layout, level.next, level.end, &length, &check);
    if (next == Next::Fault) return check;
    if (next != Next::Child) {
      --depth;
      continue;
    }
    Node child;
    if (!ReadNode(block, layout, level.next, length, &child, &check)) return check;
    level.next = Align(child.end);
    if (child.childrenAt >= child.end || child.end - child.childrenAt < HeaderSize(layout)) {
      continue;
    }
    // Its children would stand at level depth + 2.
    if (depth + 1 == kDeepestVersionNode) {
      return Fault(check, BlockFault::TooDeep, child.at, depth + 2, kDeepestVersionNode);
    }
    levels[depth++] = {child.childrenAt, child.end};
  }
  return check;
}

bool FindBlockValue(const unsigned char* block, std::size_t size, BlockLayout layout,
                    const char* path, BlockValue* value) {
  BlockCheck check;
  Node node;
  if (!ReadRoot(block, size, &node, &check) || check.layout != layout) return false;
  for (const char* name = path; *name != '\0';) {
    if (*name == '\\') {
      ++name;
      continue;
    }
    std::size_t length = 0;
    while (name[length] != '\0' && name[length] != '\\') ++length;
    bool found = false;
    for (std::size_t at = node.childrenAt; !found;) {
      std::size_t childLength = 0;
      const Next next = NextChild(block, layout, at, node.end, &childLength, &check);
      if (next == Next::Empty) {
        // The system's reader still takes a child of length 0 by its name, and its value;
        // here both must end inside the parent, and the child has no children.
        Node child;
        found = ReadNode(block, layout, at, node.end - at, &child, &check) &&
                IsNamed(block, layout, child, name, length);
        if (found) {
          child.end = child.childrenAt;
          node = child;
        }
        break;
      }
      if (next != Next::Child) break;
      Node child;
      if (!ReadNode(block, layout, at, childLength, &child, &check)) break;
      found = IsNamed(block, layout, child, name, length);
      if (found) node = child;
      at = Align(child.end);
    }
    if (!found) return false;
    name += length;
  }
  *value = node.value;
  return true;
}

}  // namespace application
