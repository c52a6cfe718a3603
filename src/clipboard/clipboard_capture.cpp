#include "clipboard_capture.h"

#include <cstring>

#include "platform/guards.h"
#include "temp_files/temp_file.h"

namespace clipboard {
namespace {

static_assert(platform::kTempNameCapacity == kFileNameCapacity,
              "the host's name buffer holds any temporary file name");

// Writes count bytes in requests of at most kLargestWriteRequest. Stops at the first
// write that fails, writes nothing or claims more than it was asked; returns whether
// every byte was written.
bool WriteAll(platform::FileHandle file, const unsigned char* data, std::uint32_t count) {
  std::uint32_t written = 0;
  while (written < count) {
    const std::uint32_t rest = count - written;
    const std::uint32_t request = rest < kLargestWriteRequest ? rest : kLargestWriteRequest;
    std::uint32_t done = 0;
    if (!platform::WriteToFile(file, data + written, request, &done)) return false;
    if (done == 0 || done > request) return false;
    written += done;
  }
  return true;
}

// Opens the file anew, writes the payload and closes it; whether every byte was written.
bool WriteFile(const char* name, const ClipboardPayload& payload) {
  platform::UniqueFile file(platform::OpenFileForWriting(name));
  return file.IsOpen() && WriteAll(file.Get(), payload.data, payload.count);
}

void CopyName(const char* name, char* fileName) {
  std::memcpy(fileName, name, std::strlen(name) + 1);
}

}  // namespace

bool ReadPayload(const void* block, std::size_t blockSize, ClipboardPayload* payload) {
  if (blockSize < kCountSize) return false;
  const auto* bytes = static_cast<const unsigned char*>(block);
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < kCountSize; ++i) {
    count |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  }
  if (count > blockSize - kCountSize) return false;
  payload->data = bytes + kCountSize;
  payload->count = count;
  return true;
}

bool CaptureToFile(std::uint32_t format, char* fileName) {
  using namespace platform;
  const MemoryHandle block = GetClipboardBlock(format);
  if (block == nullptr) return false;
  // Declared first, so that the file is closed, and deleted when it must be, before the
  // block is unlocked.
  const LockedMemory lock(block);
  if (lock.Data() == nullptr) return false;
  ClipboardPayload payload{};
  if (!ReadPayload(lock.Data(), MemorySize(block), &payload)) return false;

  temp_files::TempFile output;
  switch (output.Create()) {
    case temp_files::TempFile::Creation::NoTempDirectory:
    case temp_files::TempFile::Creation::TooLong:
      return false;
    case temp_files::TempFile::Creation::NoFile:
      fileName[0] = '\0';
      return false;
    case temp_files::TempFile::Creation::Made:
      break;
  }
  if (WriteFile(output.Name(), payload)) {
    output.HandOver();
    CopyName(output.Name(), fileName);
    return true;
  }
  // The host never finds the name of a file that is gone, nor loses one that is left.
  if (output.Delete()) {
    fileName[0] = '\0';
  } else {
    CopyName(output.Name(), fileName);
  }
  return false;
}

}  // namespace clipboard
