// The clipboard capture of a 256 MiB block (16 MiB in a one-round run) against one plain
// write of the same block to a new temporary file, the least any capture makes: the block taken
// from the clipboard as the capture takes it (GetClipboardData, GlobalLock), then GetTempFileNameA,
// CreateFileA with the same flags, one WriteFile, CloseHandle; in the same run: the capture's
// throughput as a share of the plain write's, each the median of its rounds, which of the
// two writes first alternating round by round (the one after a deleted 256 MiB file may
// find the disk still busy with it), after a round of each not counted (Wine hands the
// process the block from the wineserver at its first GetClipboardData, and keeps it).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "VexilonDll.h"
#include "report.h"

namespace {

constexpr std::uint32_t kDataBytes = 256u << 20;
constexpr std::uint32_t kOneRoundDataBytes = 16u << 20;  // in a one-round run
constexpr int kWarmUp = 1;
constexpr int kRounds = 21;
constexpr double kThroughputTarget = 0.95;

// One plain write of the clipboard's block in format (its count bytes after the count) to a
// new temporary file; the seconds it took, or -1 when it did not write them all.
double PlainWriteSeconds(unsigned int format, std::uint32_t count) {
  char directory[MAX_PATH];
  char name[MAX_PATH];
  const auto start = bench::Clock::now();
  HANDLE block = GetClipboardData(format);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  if (bytes == nullptr) return -1;
  GetTempPathA(MAX_PATH, directory);
  GetTempFileNameA(directory, "VX", 0, name);
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes + sizeof count, count, &written, nullptr);
  CloseHandle(file);
  GlobalUnlock(block);
  const double seconds = bench::SecondsSince(start);
  DeleteFileA(name);
  return written == count ? seconds : -1;
}

}  // namespace

int main() {
  HMODULE dll = LoadLibraryA("VexilonDll.dll");
  if (dll == nullptr) {
    std::fprintf(stderr, "clipboard_bench: cannot load VexilonDll.dll\n");
    return 2;
  }
  auto capture = reinterpret_cast<PFN_GetVexilonClipboardDataToSignFile>(
      reinterpret_cast<void*>(GetProcAddress(dll, "GetVexilonClipboardDataToSignFile")));

  // The host's part: the block on the clipboard, in a registered format.
  const unsigned int format = RegisterClipboardFormatA("Vexilon Bench Block");
  const std::uint32_t dataBytes = bench::OneRound() ? kOneRoundDataBytes : kDataBytes;
  const int warmUp = bench::OneRound() ? 0 : kWarmUp;
  const int rounds = bench::Rounds(kRounds);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof dataBytes + dataBytes);
  if (block == nullptr || !OpenClipboard(nullptr)) {
    std::fprintf(stderr, "clipboard_bench: no block or no clipboard\n");
    return 2;
  }
  EmptyClipboard();
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  std::memcpy(bytes, &dataBytes, sizeof dataBytes);
  for (std::uint32_t i = 0; i < dataBytes; ++i)
    bytes[sizeof dataBytes + i] = static_cast<unsigned char>(i * 31);
  GlobalUnlock(block);
  if (SetClipboardData(format, block) == nullptr) {
    std::fprintf(stderr, "clipboard_bench: SetClipboardData failed (%lu)\n", GetLastError());
    return 2;
  }

  std::vector<double> captures, plains;
  bool wrong = false;
  for (int round = 0; round < warmUp + rounds; ++round) {
    double captureSeconds = 0;
    double plainSeconds = 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((round + turn) % 2 == 0) {
        char name[VX_FILE_NAME_SIZE];
        const auto start = bench::Clock::now();
        const int result = capture(&format, name);
        captureSeconds = bench::SecondsSince(start);
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        wrong = wrong || result != 1 ||
                !GetFileAttributesExA(name, GetFileExInfoStandard, &attributes) ||
                attributes.nFileSizeLow != dataBytes;
        if (result == 1) DeleteFileA(name);
      } else {
        plainSeconds = PlainWriteSeconds(format, dataBytes);
        wrong = wrong || plainSeconds < 0;
      }
    }
    if (round < warmUp) continue;
    captures.push_back(captureSeconds);
    plains.push_back(plainSeconds);
  }
  CloseClipboard();

  const double mib = dataBytes / double(1 << 20);
  std::printf("== clipboard capture of %.0f MiB, median of %d rounds%s\n", mib, rounds,
              wrong ? " (A CAPTURE OR THE PLAIN WRITE FAILED, OR WROTE THE WRONG SIZE)" : "");
  const double captureSeconds = bench::Median(captures);
  const double plainSeconds = bench::Median(plains);
  const bool met = bench::Report("capture throughput", mib / captureSeconds, "MiB/s", "plain write",
                                 mib / plainSeconds, plainSeconds / captureSeconds,
                                 bench::Goal::AtLeast, kThroughputTarget, "share") &&
                   !wrong;
  FreeLibrary(dll);
  return met ? 0 : 1;
}
