#include "fake_platform/version_tree.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "fake_platform/fake_platform.h"

namespace fake {
namespace {

constexpr std::size_t kAlignment = 4;
constexpr std::uint16_t kTextType = 1;
constexpr std::uint16_t kBytesType = 0;
// VS_FIXEDFILEINFO: 13 doublewords, the first its signature, the second its version.
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedInfoVersion = 0x00010000;
constexpr std::size_t kFixedInfoSize = 52;

void Pad(std::string& block) {
  while (block.size() % kAlignment != 0) block += '\0';
}

void AppendWide(std::string& block, const std::string& ansi) {
  for (const char16_t unit : Widen(ansi)) {
    block += static_cast<char>(unit & 0xFF);
    block += static_cast<char>(unit >> 8);
  }
  block.append(2, '\0');
}

// Appends node at the end of block (aligned), recording where each node starts by path.
void Append(std::string& block, const VersionNode& node, VersionLayout layout,
            const std::string& path, std::map<std::string, std::size_t>* offsets) {
  const std::size_t at = block.size();
  if (offsets != nullptr) (*offsets)[path] = at;
  const bool wide = layout == VersionLayout::Wide;
  block.append(wide ? 6 : 4, '\0');
  if (wide) {
    AppendWide(block, node.name);
  } else {
    block += node.name + '\0';
  }
  Pad(block);
  std::size_t valueLength = node.value.size();
  if (node.value.empty() && !node.children.empty()) {
    valueLength = 0;  // a block of children, written without a value
  } else if (node.text && wide) {
    valueLength = Widen(node.value).size() + 1;
    AppendWide(block, node.value);
  } else if (node.text) {
    valueLength = node.value.size() + 1;
    block += node.value + '\0';
  } else {
    block += node.value;
  }
  for (const VersionNode& child : node.children) {
    Pad(block);
    Append(block, child, layout, path.empty() ? child.name : path + "\\" + child.name, offsets);
  }
  if (block.size() - at > 0xFFFF || valueLength > 0xFFFF) {
    throw std::length_error("a version node longer than its 16-bit length");
  }
  PatchWord(block, at, static_cast<std::uint16_t>(block.size() - at));
  PatchWord(block, at + 2, static_cast<std::uint16_t>(valueLength));
  if (wide) PatchWord(block, at + 4, node.text ? kTextType : kBytesType);
}

std::string FixedFileInfo() {
  std::string info(kFixedInfoSize, '\0');
  for (std::size_t i = 0; i < 4; ++i) {
    info[i] = static_cast<char>((kFixedInfoSignature >> (8 * i)) & 0xFF);
    info[4 + i] = static_cast<char>((kFixedInfoVersion >> (8 * i)) & 0xFF);
  }
  return info;
}

}  // namespace

std::string VersionBlockBytes(const VersionNode& root, VersionLayout layout) {
  std::string block;
  Append(block, root, layout, "", nullptr);
  return block;
}

std::size_t NodeOffset(const VersionNode& root, const std::string& path, VersionLayout layout) {
  std::string block;
  std::map<std::string, std::size_t> offsets;
  Append(block, root, layout, "", &offsets);
  return offsets.at(path);
}

VersionNode ProgramVersionTree(std::uint16_t language, std::uint16_t codePage,
                               const std::optional<std::string>& fileVersion) {
  char table[9];
  std::snprintf(table, sizeof table, "%04X%04X", language, codePage);
  VersionNode strings{table, true, "", {}};
  strings.children.push_back({"CompanyName", true, "Vexilon Signs", {}});
  if (fileVersion) strings.children.push_back({"FileVersion", true, *fileVersion, {}});
  strings.children.push_back({"ProductName", true, "Vexilon", {}});
  return {"VS_VERSION_INFO",
          false,
          FixedFileInfo(),
          {{"StringFileInfo", true, "", {strings}},
           {"VarFileInfo", true, "", {{"Translation", false, Words({language, codePage}), {}}}}}};
}

std::string Words(const std::vector<std::uint16_t>& words) {
  std::string bytes;
  for (const std::uint16_t word : words) {
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>(word >> 8);
  }
  return bytes;
}

}  // namespace fake
