// Every operation of platform.h, listed once: its name, and whether it can fail. Releases
// and operations without a result cannot fail; every other operation can (a fake platform
// makes it fail on demand). The fake's names for the operations come from this list, and
// it checks that each row names a function platform.h declares.
//
// X(name, canFail) for each operation, in the order platform.h declares them.
#pragma once

#define VX_PLATFORM_OPERATIONS(X)    \
  X(OpenRegistryKey, true)           \
  X(QueryDefaultValue, true)         \
  X(CloseRegistryKey, false)         \
  X(FindTopLevelWindow, true)        \
  X(BringToForeground, false)        \
  X(IsMinimised, true)               \
  X(ShellOpen, true)                 \
  X(ShowInformationBox, false)       \
  X(GetTempDirectory, true)          \
  X(CreateTempFile, true)            \
  X(DeleteFileNamed, true)           \
  X(PathExists, true)                \
  X(GetWideTempDirectory, true)      \
  X(GetShortPath, true)              \
  X(SpellInAnsi, true)               \
  X(OpenFileForWriting, true)        \
  X(WriteToFile, true)               \
  X(CloseFile, false)                \
  X(OpenFileForReading, true)        \
  X(ReadFromFile, true)              \
  X(WriteProfileText, true)          \
  X(ReadProfileText, true)           \
  X(ExpandEnvironmentText, true)     \
  X(GetLanguages, false)             \
  X(ConvertToAnsi, true)             \
  X(AllocateMemory, true)            \
  X(ReleaseMemory, false)            \
  X(GetClipboardBlock, true)         \
  X(LockMemory, true)                \
  X(UnlockMemory, false)             \
  X(MemorySize, true)                \
  X(Pause, false)                    \
  X(WindowAnswers, true)             \
  X(ShowWindowWithoutWaiting, false) \
  X(QueryDefaultValueWide, true)     \
  X(ExpandWideEnvironmentText, true)
