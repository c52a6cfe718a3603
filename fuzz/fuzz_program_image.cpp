// The reader of a program file's way to its version resource over any file: either the
// input itself (first byte even), or a sound PE or NE file with the input's patches (first
// byte odd: bit 1 PE32+, bits 2 and 3 the count of languages less one, bit 4 an NE file,
// bits 5 and 6 the resource's size, from 64 bytes to 124 KiB; then three bytes a patch: an
// offset into the file, 16 bits, and the byte to put there). The reader gives a defined
// answer; a resource it finds lies inside the file; its work is a few reads of no more than
// a small multiple of the file's bytes; and ProbeVersion reads what the reader found, and
// gives a damaged file no version.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "application/program_image.h"
#include "application/version_probe.h"
#include "check.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/pe_image.h"
#include "platform/guards.h"

namespace {

constexpr char kProgram[] = "C:\\Vexilon\\Vexilon.exe";
constexpr std::size_t kResourceSizes[] = {0x40, 0x4000, 0x10000, 0x1F000};
// What any file costs at the most: the reads of the one path through it, and its bytes
// read a few times (the headers, the section table, a directory or table, the resource).
constexpr std::size_t kMostReads = 16;
constexpr std::size_t kMostTimesTheFile = 4;
constexpr std::size_t kMostBytesBeyond = 4096;

std::string FileOf(const std::string& input) {
  if (input.empty() || (input[0] & 1) == 0) return input.empty() ? input : input.substr(1);
  const auto mode = static_cast<unsigned char>(input[0]);
  const std::string data(kResourceSizes[(mode >> 5) & 3], 'v');
  std::string file = (mode & 0x10) != 0
                         ? fake::NeImageBytes(data)
                         : fake::PeImageBytes(data, (mode & 2) != 0, 1 + ((mode >> 2) & 3));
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
  world.files[kProgram] = file;
  application::ImageCheck check;
  {
    const platform::UniqueFile opened(platform::OpenFileForReading(kProgram));
    check = application::FindVersionResource(opened.Get(),
                                             application::ResourceLanguageOrder(world.languages));
  }
  Require(world.Held().empty(), "the reader left something held", input);
  if (check.found) {
    Require(check.Sound(), "a resource found in a damaged file", input);
    Require(check.dataSize > 0 &&
                static_cast<std::uint64_t>(check.dataOffset) + check.dataSize <= file.size(),
            "a resource outside the file taken for sound", input);
  }
  std::size_t bytes = 0;
  const std::vector<std::string> reads = world.CallsOf(fake::Op::ReadFromFile);
  for (const std::string& read : reads) bytes += std::stoul(read.substr(read.find('|') + 1));
  Require(reads.size() <= kMostReads, "more reads than the one path through a file", input);
  Require(bytes <= kMostTimesTheFile * file.size() + kMostBytesBeyond,
          "more bytes read than a few times the file", input);

  const application::ProgramVersion version = application::ProbeVersion(kProgram);
  Require(version.image.fault == check.fault, "ProbeVersion reads the file otherwise", input);
  if (!check.Sound()) {
    Require(version.status == application::VersionStatus::Damaged, "a damaged file read", input);
    Require(version.version == application::kNoVersion, "a damaged file's version", input);
  }
  Require(world.Held().empty(), "ProbeVersion left something held", input);
  return 0;
}
