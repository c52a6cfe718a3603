// The version block's reader over any bytes as a program file's version resource: the check
// of its tree reads nothing outside the block (ASan watches its exact bytes), a value found
// in a sound block lies inside it, and ProbeVersion over the same bytes, the resource of a
// program file of the fake platform, gives a defined answer, 1.0 for a damaged block, and
// releases what it took.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "application/version_block.h"
#include "application/version_probe.h"
#include "check.h"
#include "fake_platform/fake_platform.h"

namespace {

constexpr char kProgram[] = "C:\\Vexilon\\Vexilon.exe";
constexpr const char* kPaths[] = {"\\", "\\VarFileInfo\\Translation",
                                  "\\StringFileInfo\\040904e4\\FileVersion",
                                  "\\StringFileInfo\\040904b0\\FileVersion"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzzcheck;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::unique_ptr<unsigned char[]> exact(new unsigned char[size]);
  std::copy(data, data + size, exact.get());

  const application::BlockCheck check = application::CheckVersionBlock(exact.get(), size);
  for (const char* path : kPaths) {
    application::BlockValue value;
    if (application::FindBlockValue(exact.get(), size, check.layout, path, &value)) {
      Require(value.offset + value.bytes <= size, "a value past the block", input);
    }
  }

  // ProbeVersion reads the block from a program file whose version resource it is, as much
  // of it as a block can be long.
  fake::World world;
  world.AddProgram(kProgram, input);
  const std::size_t asRead =
      size < application::kLongestVersionBlock ? size : application::kLongestVersionBlock;
  const application::BlockCheck readCheck = application::CheckVersionBlock(exact.get(), asRead);
  const application::ProgramVersion version = application::ProbeVersion(kProgram);
  if (size == 0) {
    Require(version.status == application::VersionStatus::Damaged, "an empty resource read", input);
    return 0;
  }
  Require(version.block.fault == readCheck.fault, "ProbeVersion checks the block otherwise", input);
  if (!readCheck.Sound()) {
    Require(version.status == application::VersionStatus::Damaged, "a damaged block read", input);
    Require(version.version == application::kNoVersion, "a damaged block's version", input);
  }
  Require(version.textLength < 0x10000, "a text longer than any block", input);
  Require(world.Held().empty(), "ProbeVersion left something held", input);
  return 0;
}
