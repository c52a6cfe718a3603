// A fake platform for unit tests: an in-memory world (registry, windows, shell, files,
// profile files, version resources, heap, clipboard, time) behind platform.h.
//
// A test makes one fake::World; while it lives, every platform operation is served by it.
// The world records every call, accounts for every acquired resource, and fails any
// operation on demand: always, on its n-th call, or as the k-th failable call of all
// (for "fail call k" sweeps). Nothing sleeps: Pause only counts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/operations.h"
#include "platform/platform.h"

namespace fake {

// The platform's operations, named as platform.h names them (from its list of operations).
enum class Op {
#define VX_FAKE_OP(name, canFail) name,
  VX_PLATFORM_OPERATIONS(VX_FAKE_OP)
#undef VX_FAKE_OP
};

const char* OpName(Op op);

// Releases, and operations without a result, never fail; every other operation can.
bool IsFailable(Op op);

// One recorded call: the operation and its arguments as text, joined by '|'
// (a null text is written <null>).
struct Call {
  Op op;
  std::string args;
};

struct Window {
  bool minimised = false;
  bool foreground = false;
  std::vector<platform::ShowState> shown;  // every ShowWindowAs, in order
};

struct ShellStart {
  std::string file;
  std::string parameters;
  bool directoryIsNull = false;
  std::string directory;
  platform::ShowState show;
};

struct MessageBox {
  std::string text;
  std::string caption;
};

// A registry value as the platform hands it back: raw bytes, terminator included only if
// the test puts one there.
struct RegistryValue {
  bool present = true;  // false: the key exists but has no default value
  std::string bytes;
  platform::ValueType type = platform::ValueType::Text;
};

// A version resource: sub-block name → the value's bytes and the length the query reports.
struct VersionValue {
  std::string bytes;
  std::uint32_t length;
};
struct VersionResource {
  std::map<std::string, VersionValue> values;
};

// A global memory block on the clipboard.
struct GlobalBlock {
  std::vector<unsigned char> bytes;
  bool lockable = true;
  std::optional<std::size_t> reportedSize;  // what MemorySize answers, if not bytes.size()
  int lockCount = 0;
  int unlockCalls = 0;
};

// What the application writes into the transmission file it is started on, each key in
// its section "Vexilon Transmission File"; a key without a value is not written.
struct TransmissionAnswer {
  std::optional<std::string> fileOut;
  std::optional<std::string> errorMessage;
  std::optional<std::string> complete;  // "Transmission Complete"
};

// A profile file: section → key → value, keys kept in the order first written.
using ProfileSection = std::vector<std::pair<std::string, std::string>>;
using Profile = std::map<std::string, ProfileSection>;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- What the world holds; tests set it up and inspect it directly. ----
  std::map<std::string, RegistryValue> classesRoot;  // sub-key → default value
  // HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER: sub-key → default value. Kept apart from
  // classesRoot, which a test sets as it wants HKEY_CLASSES_ROOT to read.
  std::map<std::string, RegistryValue> localMachine;
  std::map<std::string, RegistryValue> currentUser;
  std::map<std::string, Window> windows;  // class name → window
  std::intptr_t shellResult = 42;         // what ShellOpen answers
  std::vector<ShellStart> shellStarts;
  std::vector<MessageBox> messageBoxes;
  // The temporary directory: GetTempDirectory gives tempDirectory; GetWideTempDirectory
  // gives wideTempDirectory, or, when that is not set, tempDirectory read as Latin-1.
  std::string tempDirectory = "C:\\Temp\\";
  std::optional<std::u16string> wideTempDirectory;
  // Existing paths and their short forms; GetShortPath fails for a path not listed.
  std::map<std::u16string, std::u16string> shortPaths;
  // The process's environment, for ExpandEnvironmentText (names compared ignoring case).
  std::map<std::string, std::string> environment;
  std::map<std::string, std::string> files;  // name → bytes (temporary files included)
  std::map<std::string, Profile> profiles;   // name → profile contents
  std::set<std::string> directories;         // paths where a directory exists
  std::map<std::string, VersionResource> versionResources;  // path → resource
  std::map<std::uint32_t, GlobalBlock> clipboard;           // format → block
  std::uint32_t pauses = 0;
  std::uint64_t pausedMilliseconds = 0;
  std::vector<std::string> tempFilesCreated;  // in order
  std::vector<std::uint32_t> writeRequests;   // the count asked by every WriteToFile

  // How much one WriteToFile reports written of what it is asked (default: all of it). A
  // count above the request is reported as it is, as a faulty driver might; only the bytes
  // asked for are kept.
  std::function<std::uint32_t(std::uint32_t asked)> writeAmount;
  // When false, WriteToFile records counts but does not read or keep the bytes.
  bool keepWrittenBytes = true;

  // Hooks that let a test play the other side of an exchange.
  std::function<void(const ShellStart&)> onShellOpen;
  std::function<void(const std::string& section, const std::string& key, const std::string& file)>
      beforeProfileRead;
  std::function<void(std::uint32_t milliseconds)> onPause;

  // ---- Failures ----
  std::set<Op> failAlways;
  std::map<Op, int> failOnNthCall;  // op → the n-th call of it (1-based) fails
  int failFailableCall = 0;         // the k-th failable call of all fails (0: none)

  // ---- Records ----
  std::vector<Call> calls;
  int failableCalls = 0;            // failable calls made so far
  bool injectedFailure = false;     // whether any failure was injected
  std::vector<std::string> misuse;  // releases of things not held, and the like

  // The calls of one operation, in order.
  std::vector<std::string> CallsOf(Op op) const;
  int CountOf(Op op) const;

  // Everything still held (keys, heap blocks, locks, open files, temporary files neither
  // deleted nor listed in keep), and every misuse; empty when all is in order.
  std::string Held(const std::set<std::string>& keep = {}) const;

  // ---- Set-up helpers ----
  // Registers the application's command line as a terminated text of the type.
  void SetRegistration(const std::string& commandLine,
                       platform::ValueType type = platform::ValueType::Text);
  // A program file with a version resource: translation entry, then "FileVersion".
  void AddProgram(const std::string& path, std::uint16_t language, std::uint16_t codePage,
                  const std::optional<std::string>& fileVersion);
  // A temporary directory whose name has letters the fake's code page lacks
  // (kUnspellableTempDirectory), GetTempDirectory giving its best-fit spelling, which names
  // another folder; withShortForm gives it the short form kUnspellableTempShortForm.
  void SetUnspellableTempDirectory(bool withShortForm);
  // The application's side of a translation: on a successful start, it writes answer into
  // the transmission file its parameter names (the parameter without its quotes).
  void AnswerOnStart(const TransmissionAnswer& answer);
  // A profile value, as if the file held it.
  void SetProfileValue(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value);
  std::optional<std::string> ProfileValue(const std::string& file, const std::string& section,
                                          const std::string& key) const;

  // ---- Used by the fake operations ----
  // Records the call and decides whether it fails.
  bool Enter(Op op, std::string args);
  platform::RegistryKey OpenKey(const std::map<std::string, RegistryValue>* root,
                                const std::string& subKey);
  // The value of an open key; null when the key is not open.
  const RegistryValue* ValueOf(platform::RegistryKey key) const;
  void CloseKey(platform::RegistryKey key);
  void* Allocate(std::size_t size);
  void Release(void* block);
  platform::FileHandle OpenFile(const std::string& name);
  const std::string* FileOf(platform::FileHandle file) const;
  bool CloseFileHandle(platform::FileHandle file);
  std::string MakeTempName(const std::string& directory, const std::string& prefix);
  const VersionResource* ResourceOfBlock(const void* block, std::size_t* headerSize) const;
  std::string SerialiseResource(const std::string& path) const;
  bool FillBlockFor(const std::string& path, std::uint32_t size, void* block);

 private:
  // Registry keys and file handles the fake hands out: with bits above the low 32 where
  // pointers are 64 bits wide, as on x64 Windows, so that logic that would keep a handle in
  // 32 bits loses it here.
  static constexpr std::uint64_t kFirstHandle = 0x100;
  static constexpr std::uint64_t kAbove32Bits = std::uint64_t{1} << 32;
  std::uintptr_t nextHandle_ = static_cast<std::uintptr_t>(
      sizeof(std::uintptr_t) == 8 ? kAbove32Bits | kFirstHandle : kFirstHandle);
  struct OpenedKey {
    const std::map<std::string, RegistryValue>* root;
    std::string subKey;
  };
  std::map<platform::RegistryKey, OpenedKey> openKeys_;
  std::map<void*, std::size_t> allocations_;
  std::map<platform::FileHandle, std::string> openFiles_;
  std::map<Op, int> callCounts_;
  std::vector<std::string> resourceIds_;  // id → path, for blocks read from resources
  unsigned tempCounter_ = 0;
};

// The world in force; a test that uses the platform must have made one.
World& Current();

// "C:\Users\Łukasz Żółć\Temp\", its best-fit ANSI spelling and its short form.
extern const std::u16string kUnspellableTempDirectory;
extern const std::string kUnspellableTempBestFit;
extern const std::string kUnspellableTempShortForm;

// A temporary directory text of exactly length characters (at least 4), its trailing
// backslash counted.
std::string TempDirectoryOfLength(std::size_t length);

// A clipboard block as the application places it: the count (little-endian, 4 bytes),
// then data. The count is data's size unless given.
std::vector<unsigned char> CountedBlock(const std::string& data);
std::vector<unsigned char> CountedBlock(const std::string& data, std::uint32_t count);

// The fake's ANSI code page: Latin-1. Bytes widen to the code units of the same value;
// code units above 0xFF have no spelling in it.
std::u16string Widen(const std::string& ansi);

}  // namespace fake
