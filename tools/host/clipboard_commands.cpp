// vexhost clipboard: plays the host's part of a clipboard capture. The clipboard is
// opened, emptied and given the counted block here, as the host does, the export is
// called while it is open, and the clipboard is closed again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "VexilonDll.h"
#include "host.h"

namespace {

constexpr std::size_t kCountSize = 4;  // the block's 32-bit little-endian count

bool ReadFileBytes(const char* path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A moveable global block holding the count and then the bytes; null on failure.
HGLOBAL MakeCountedBlock(const std::string& data) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kCountSize + data.size());
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  if (bytes == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  const auto count = static_cast<std::uint32_t>(data.size());
  for (std::size_t i = 0; i < kCountSize; ++i) {
    bytes[i] = static_cast<unsigned char>(count >> (8 * i));
  }
  std::copy(data.begin(), data.end(), bytes + kCountSize);
  GlobalUnlock(block);
  return block;
}

}  // namespace

int RunClipboard(HMODULE dll, int argc, char** argv) {
  if (argc != 2) return kExitUsage;
  auto capture = ResolveExport<PFN_GetVexilonClipboardDataToSignFile>(
      dll, "GetVexilonClipboardDataToSignFile");
  if (capture == nullptr) return kExitNoExport;

  std::string data;
  if (!ReadFileBytes(argv[1], &data) || data.size() > UINT32_MAX - kCountSize) {
    std::fprintf(stderr, "vexhost: cannot read %s\n", argv[1]);
    return kExitFailed;
  }
  const unsigned int format = RegisterClipboardFormatA(argv[0]);
  if (format == 0) {
    std::fprintf(stderr, "vexhost: cannot register the format %s\n", argv[0]);
    return kExitFailed;
  }
  HGLOBAL block = MakeCountedBlock(data);
  if (block == nullptr) {
    std::fprintf(stderr, "vexhost: no memory for %zu bytes\n", data.size());
    return kExitFailed;
  }
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    std::fprintf(stderr, "vexhost: cannot open the clipboard (error %lu)\n", GetLastError());
    return kExitFailed;
  }
  EmptyClipboard();
  if (SetClipboardData(format, block) == nullptr) {  // on success the block is the clipboard's
    GlobalFree(block);
    CloseClipboard();
    std::fprintf(stderr, "vexhost: cannot place the block (error %lu)\n", GetLastError());
    return kExitFailed;
  }
  char fileName[VX_FILE_NAME_SIZE] = {};
  const int written = capture(&format, fileName);
  CloseClipboard();
  if (written != 1) {
    std::printf("no file written (result %d)\n", written);
    return kExitFailed;
  }
  std::printf("%s\n", fileName);
  return kExitOk;
}
