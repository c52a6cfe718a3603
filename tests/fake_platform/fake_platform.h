// A fake platform for unit tests: an in-memory world (registry, windows, shell, files,
// profile files, languages, heap, clipboard, time) behind platform.h.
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
  std::vector<platform::ShowState> shown;  // every show state asked of it, in order
  // Whether its thread answers (WindowAnswers); ShowWindowWithoutWaiting's show states are
  // taken at once when it does, and stay in pending when it does not.
  bool answers = true;
  std::vector<platform::ShowState> pending;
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

// Orders names as Windows compares the names of files, folders, registry keys, profile
// sections and keys, and environment variables: ignoring the case of ASCII letters (Windows
// ignores the case of other letters too; the fake's names need no more).
struct IgnoringCase {
  bool operator()(const std::string& a, const std::string& b) const;
  bool operator()(const std::u16string& a, const std::u16string& b) const;
};
template <class Value>
using NameMap = std::map<std::string, Value, IgnoringCase>;

// A registry value as the platform hands it back: raw bytes, terminator included only if
// the test puts one there.
struct RegistryValue {
  bool present = true;  // false: the key exists but has no default value
  std::string bytes;
  platform::ValueType type = platform::ValueType::Text;
  // Text as the registry holds it, read by QueryDefaultValueWide: where not set, bytes
  // widened in the code page (text types) or as they are (Other). bytes is then its ANSI
  // reading, best-fit letters and all.
  std::optional<std::u16string> wide = std::nullopt;
};

// A global memory block on the clipboard. One of no bytes does not lock, as GlobalLock
// answers for a block of zero bytes.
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

// A profile file: section → key → value, keys kept in the order first written; a value is
// the text after '=' as the file holds it (reading takes off the blanks around it and a
// pair of quotes).
using ProfileSection = std::vector<std::pair<std::string, std::string>>;
using Profile = NameMap<ProfileSection>;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- What the world holds; tests set it up and inspect it directly. ----
  // The registry: sub-key → default value. HKEY_CLASSES_ROOT shows the user's classes
  // (currentUser's "Software\Classes\..." keys) above the machine's: classesRoot, which a
  // test sets as it wants HKEY_CLASSES_ROOT to read, and localMachine's
  // "Software\Classes\..." keys.
  NameMap<RegistryValue> classesRoot;
  NameMap<RegistryValue> localMachine;
  NameMap<RegistryValue> currentUser;
  NameMap<Window> windows;  // class name (its case ignored, as Windows does) → window
  // What ShellOpen answers for a file that exists; for one that does not, 2
  // (ERROR_FILE_NOT_FOUND), as the shell does.
  std::intptr_t shellResult = 42;
  std::vector<ShellStart> shellStarts;
  std::vector<MessageBox> messageBoxes;
  // The temporary directory: GetTempDirectory gives tempDirectory; GetWideTempDirectory
  // gives wideTempDirectory, or, when that is not set, tempDirectory read in the code page.
  // It is a folder that exists, in each of its spellings (the short form among them),
  // unless tempDirectoryExists is false.
  std::string tempDirectory = "C:\\Temp\\";
  std::optional<std::u16string> wideTempDirectory;
  bool tempDirectoryExists = true;
  // The ANSI code page: 1252 (windows-1252), or 65001 (UTF-8, as Windows 10 offers it).
  unsigned ansiCodePage = 1252;
  // The languages of the thread's, the user's and the system's locales (US English).
  platform::Languages languages = {0x0409, 0x0409, 0x0409};
  // Short forms of existing paths. GetShortPath gives a path listed here its short form,
  // and any other existing path (a file, a folder, the temporary directory) as it is.
  std::map<std::u16string, std::u16string, IgnoringCase> shortPaths;
  // The process's environment, for ExpandEnvironmentText.
  NameMap<std::string> environment;
  // Files: path → bytes (temporary files included), and where profile files hold their
  // contents. A file can be made only in a folder that exists: one of directories, the
  // temporary directory, or (for a name without a folder) the current or the Windows one.
  NameMap<std::string> files;
  NameMap<Profile> profiles;
  std::set<std::string, IgnoringCase> directories;  // paths where a folder exists
  std::map<std::uint32_t, GlobalBlock> clipboard;   // format → block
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
  int failableCalls = 0;         // failable calls made so far
  bool injectedFailure = false;  // whether any failure was injected
  // The error code that an injected failure gives, where the operation returns one.
  std::uint32_t injectedError = 5;  // ERROR_ACCESS_DENIED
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
  // Registers a command line that the code page cannot spell: the registry holds wide, and
  // hands bestFit out as its ANSI reading.
  void SetRegistration(const std::u16string& wide, const std::string& bestFit,
                       platform::ValueType type = platform::ValueType::Text);
  // A program file with a version resource: translation entry, then "FileVersion"
  // (ProgramVersionTree); or with the version block given as bytes. The file is a PE image
  // (pe_image.h) whose version resource is the block.
  void AddProgram(const std::string& path, std::uint16_t language, std::uint16_t codePage,
                  const std::optional<std::string>& fileVersion);
  void AddProgram(const std::string& path, const std::string& versionBlock);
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
  platform::RegistryKey OpenKey(const NameMap<RegistryValue>* root, const std::string& subKey);
  // The value of an open key; null when the key is not open.
  const RegistryValue* ValueOf(platform::RegistryKey key) const;
  void CloseKey(platform::RegistryKey key);
  void* Allocate(std::size_t size);
  void Release(void* block);
  // A handle to the file name: created anew (emptied), or, with fresh false, as it is.
  platform::FileHandle OpenFile(const std::string& name, bool fresh = true);
  const std::string* FileOf(platform::FileHandle file) const;
  bool CloseFileHandle(platform::FileHandle file);
  // The name of a new temporary file, and its unique number.
  std::string MakeTempName(const std::string& directory, const std::string& prefix,
                           std::uint32_t* unique);
  // Whether a folder is at path (a trailing backslash or not), or a file.
  bool FolderExists(const std::string& path) const;
  bool PathExists(const std::string& path) const;
  // Whether a file can be made at path: its folder exists.
  bool CanMakeFileAt(const std::string& path) const;
  // The short form GetShortPath gives path, with the path's own trailing backslash or none;
  // nothing when nothing is at path.
  std::optional<std::u16string> ShortFormOf(const std::u16string& path) const;
  // Text in the world's ANSI code page, widened; and wide text spelt in it exactly, or
  // nothing.
  std::u16string WidenAnsi(const std::string& ansi) const;
  std::optional<std::string> SpellAnsi(const std::u16string& wide) const;
  // Wide text in the code page as WideCharToMultiByte spells it with its best fit: in
  // windows-1252, the fullwidth forms of ASCII as ASCII and what has no spelling as '?'; in
  // UTF-8, a lone surrogate as U+FFFD.
  std::string SpellAnsiBestFit(const std::u16string& wide) const;

 private:
  // Registry keys and file handles the fake hands out: with bits above the low 32 where
  // pointers are 64 bits wide, as on x64 Windows, so that logic that would keep a handle in
  // 32 bits loses it here.
  static constexpr std::uint64_t kFirstHandle = 0x100;
  static constexpr std::uint64_t kAbove32Bits = std::uint64_t{1} << 32;
  std::uintptr_t nextHandle_ = static_cast<std::uintptr_t>(
      sizeof(std::uintptr_t) == 8 ? kAbove32Bits | kFirstHandle : kFirstHandle);
  struct OpenedKey {
    const NameMap<RegistryValue>* root;
    std::string subKey;
  };
  std::map<platform::RegistryKey, OpenedKey> openKeys_;
  std::map<void*, std::size_t> allocations_;
  std::map<platform::FileHandle, std::string> openFiles_;
  std::map<Op, int> callCounts_;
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

// Text in windows-1252, the fake's ANSI code page unless a test chooses UTF-8, widened.
std::u16string Widen(const std::string& ansi);

}  // namespace fake
