// The clipboard block's count against the block's real size: any bytes as the block, a
// size the platform reports of up to three bytes less than it holds, and writes that
// deliver any amount. A count beyond the block must never be read past (ASan watches the
// block's exact bytes); the file holds exactly the N data bytes when the result is 1, and
// nothing is left held or behind when it is 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "VexilonDll.h"
#include "check.h"
#include "fake_platform/fake_platform.h"

namespace {

constexpr unsigned int kFormat = 0xC0DE;
constexpr std::size_t kControlBytes = 2;  // size slack, write step
constexpr std::size_t kCountSize = 4;
constexpr unsigned kMaxSlack = 4;
constexpr std::uint8_t kWritesNothing = 0xFF;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzzcheck;
  if (size < kControlBytes) return 0;
  const std::size_t slack = data[0] % kMaxSlack;
  const std::uint8_t step = data[1];  // 0: writes take all they are asked
  const std::string input(reinterpret_cast<const char*>(data), size);

  fake::World world;
  fake::GlobalBlock& block = world.clipboard[kFormat];
  block.bytes.assign(data + kControlBytes, data + size);
  const std::size_t reported = block.bytes.size() > slack ? block.bytes.size() - slack : 0;
  block.reportedSize = reported;
  if (step == kWritesNothing) {
    world.writeAmount = [](std::uint32_t) { return 0u; };
  } else if (step != 0) {
    world.writeAmount = [step](std::uint32_t asked) { return asked < step ? asked : step; };
  }

  char name[VX_FILE_NAME_SIZE];
  std::memset(name, 'X', sizeof name);
  const int result = GetVexilonClipboardDataToSignFile(&kFormat, name);

  std::uint32_t count = 0;
  const bool hasCount = reported >= kCountSize;
  if (hasCount) std::memcpy(&count, block.bytes.data(), kCountSize);
  const bool fits = hasCount && count <= reported - kCountSize;
  const bool writes = step != kWritesNothing || count == 0;
  Require(result == ((fits && writes) ? 1 : 0), "result", input);
  if (result == 1) {
    Require(std::memchr(name, '\0', sizeof name) != nullptr, "name unterminated", input);
    const auto file = world.files.find(name);
    Require(file != world.files.end(), "no file under the name", input);
    Require(file->second.size() == count &&
                std::memcmp(file->second.data(), block.bytes.data() + kCountSize, count) == 0,
            "file bytes differ from the block's data", input);
    Require(world.Held({name}).empty(), "left something held", input);
  } else {
    Require(world.Held().empty(), "left something held or behind", input);
    Require(name[0] == 'X' || name[0] == '\0', "a name for no file", input);
  }
  Require(block.lockCount == 0, "block left locked", input);
  return 0;
}
