// The check of a program file's path to its version resources over any file: either the
// input itself (first byte even), or a small sound PE image with the input's patches
// (first byte odd: PE32+ with bit 1, the count of languages from bits 2 and 3, then
// three bytes a patch: an offset into the image, 16 bits, and the byte to put there). The
// check gives a defined answer, and a version it finds sound lies inside the file; ProbeVersion
// asks the system for nothing a damaged image holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "application/program_image.h"
#include "application/version_probe.h"
#include "check.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/pe_image.h"
#include "platform/guards.h"

namespace {

constexpr char kProgram[] = "C:\\Vexilon\\Vexilon.exe";

std::string FileOf(const std::string& input) {
  if (input.empty() || (input[0] & 1) == 0) return input.empty() ? input : input.substr(1);
  const auto mode = static_cast<unsigned char>(input[0]);
  std::string file =
      fake::PeImageBytes(std::string(0x40, 'v'), (mode & 2) != 0, 1 + ((mode >> 2) & 3));
  for (std::size_t at = 1; at + 3 <= input.size(); at += 3) {
    const std::size_t offset =
        (static_cast<unsigned char>(input[at]) |
         static_cast<std::size_t>(static_cast<unsigned char>(input[at + 1])) << 8) %
        file.size();
    file[offset] = input[at + 2];
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzzcheck;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string file = FileOf(input);

  fake::World world;
  world.AddProgram(kProgram, 0x0409, 1252, "3.10");
  world.files[kProgram] = file;
  application::ImageCheck check;
  {
    const platform::UniqueFile opened(platform::OpenFileForReading(kProgram));
    check = application::CheckProgramImage(opened.Get());
  }
  Require(world.Held().empty(), "the check left something held", input);
  if (check.kind == application::ImageKind::Pe && check.Sound() && check.versions > 0) {
    Require(check.versions <= application::kMostVersionEntries, "too many versions", input);
    Require(check.dataSize > 0 &&
                static_cast<std::uint64_t>(check.dataOffset) + check.dataSize <= file.size(),
            "a version's data outside the file taken for sound", input);
  }

  const application::ProgramVersion version = application::ProbeVersion(kProgram);
  const bool systemAsked = world.CountOf(fake::Op::VersionResourceSize) > 0;
  const bool imageSound =
      check.kind == application::ImageKind::NotPe ||
      (check.kind == application::ImageKind::Pe && check.Sound() && check.versions > 0);
  Require(systemAsked == imageSound, "the system asked otherwise than the check says", input);
  Require(version.image.fault == check.fault, "ProbeVersion checks the image otherwise", input);
  Require(world.Held().empty(), "ProbeVersion left something held", input);
  return 0;
}
