// Owners of the platform resources, bound to the scope that acquires them: each releases
// what it holds when that scope ends, so every path releases and nothing is released
// twice. None is copied or moved; nothing the logic acquires outlives the call that
// acquired it.
#pragma once

#include "platform.h"

namespace platform {

// Owns an opened registry key.
class UniqueKey {
 public:
  UniqueKey() = default;
  UniqueKey(const UniqueKey&) = delete;
  UniqueKey& operator=(const UniqueKey&) = delete;
  ~UniqueKey() {
    if (key_ != nullptr) CloseRegistryKey(key_);
  }
  // For OpenRegistryKey to fill; the guard must be empty.
  RegistryKey* Receive() { return &key_; }
  RegistryKey Get() const { return key_; }

 private:
  RegistryKey key_ = nullptr;
};

// Owns a heap block from AllocateMemory.
class UniqueMemory {
 public:
  explicit UniqueMemory(std::size_t size) : block_(AllocateMemory(size)) {}
  UniqueMemory(const UniqueMemory&) = delete;
  UniqueMemory& operator=(const UniqueMemory&) = delete;
  ~UniqueMemory() {
    if (block_ != nullptr) ReleaseMemory(block_);
  }
  void* Get() const { return block_; }

 private:
  void* block_;
};

// Holds the lock of a global memory block. The handle is unlocked when the guard ends,
// even when the lock itself failed: the block stays its owner's, never freed here.
class LockedMemory {
 public:
  explicit LockedMemory(MemoryHandle block) : block_(block), data_(LockMemory(block)) {}
  LockedMemory(const LockedMemory&) = delete;
  LockedMemory& operator=(const LockedMemory&) = delete;
  ~LockedMemory() { UnlockMemory(block_); }
  // The locked bytes, or null when the block could not be locked.
  const void* Data() const { return data_; }

 private:
  MemoryHandle block_;
  void* data_;
};

// Owns an opened file handle; holds kInvalidFile when the open failed.
class UniqueFile {
 public:
  explicit UniqueFile(FileHandle file) : file_(file) {}
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;
  ~UniqueFile() {
    if (file_ != kInvalidFile) CloseFile(file_);
  }
  bool IsOpen() const { return file_ != kInvalidFile; }
  FileHandle Get() const { return file_; }

 private:
  FileHandle file_;
};

}  // namespace platform
