#include "clipboard_capture.h"

#include "VexilonDll.h"
#include "platform/guards.h"
#include "platform/temp_directory.h"

namespace clipboard {
namespace {

static_assert(platform::kTempNameCapacity == VX_FILE_NAME_SIZE,
              "the host's name buffer holds any temporary file name");

// The output file from the moment its name is made until it goes to the host. The name
// lives in the host's buffer. When the owner ends before HandOver, the partial file is
// deleted and the buffer emptied, so the host never finds the name of a file that is
// gone; a file that cannot be deleted keeps its name there.
class OutputFile {
 public:
  explicit OutputFile(char* name) : name_(name) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (held_ && platform::DeleteFileNamed(name_)) name_[0] = '\0';
  }

  // Makes the new empty file in directory. On failure the name buffer holds the empty
  // text, whatever the platform left in it.
  bool Create(const char* directory) {
    held_ = platform::CreateTempFile(directory, platform::kTempFilePrefix, name_) != 0;
    if (!held_) name_[0] = '\0';
    return held_;
  }

  const char* Name() const { return name_; }
  void HandOver() { held_ = false; }

 private:
  char* name_;
  bool held_ = false;
};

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

}  // namespace clipboard

extern "C" int VXAPI GetVexilonClipboardDataToSignFile(const unsigned int* format, char* fileName) {
  using namespace platform;
  const MemoryHandle block = GetClipboardBlock(*format);
  if (block == nullptr) return 0;
  const LockedMemory lock(block);
  if (lock.Data() == nullptr) return 0;
  clipboard::ClipboardPayload payload{};
  if (!clipboard::ReadPayload(lock.Data(), MemorySize(block), &payload)) return 0;

  char directory[kTempDirectoryCapacity];
  if (FindTempDirectory(directory) != TempDirectoryStatus::Usable) return 0;

  // Declared in this order so that, on every path, the file is closed before it may be
  // deleted, and both happen before the block is unlocked.
  clipboard::OutputFile output(fileName);
  if (!output.Create(directory)) return 0;
  UniqueFile file(OpenFileForWriting(output.Name()));
  if (!file.IsOpen()) return 0;
  if (!clipboard::WriteAll(file.Get(), payload.data, payload.count)) return 0;
  output.HandOver();
  return 1;
}
