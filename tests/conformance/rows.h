// The seam held against Windows: one table of rows, each a state of the world, calls of
// platform.h operations, and the answer Windows gives. The same rows run under Wine through
// win32.cpp and natively through the fake platform, each side putting a row's state into its
// own world (row_world.h), so that the fake the unit tests trust answers as Windows does.
//
// Texts in rows name the row's own folder "<dir>": kFolder, made afresh for each row on either
// side (the same text on both, so that lengths in answers agree); answers are written with
// "<dir>" in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace conformance {

// The rows' own folder, without a trailing backslash: short (8.3) in every part, so that
// it is its own short form.
constexpr char kFolder[] = "C:\\VXCONF";

// The ANSI code pages the rows run in: Western European Windows' (and Wine's prefixes'),
// and UTF-8, which Windows 10 offers as the ANSI code page (and a program can ask for in
// its manifest).
constexpr unsigned kWindows1252 = 1252;
constexpr unsigned kUtf8 = 65001;

// Registry value types, as Windows numbers them.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

// The key of the rows' own under HKEY_CURRENT_USER, and the same name among the user's
// classes (HKEY_CURRENT_USER\Software\Classes), which HKEY_CLASSES_ROOT shows.
constexpr char kOwnKey[] = "Software\\Vexilon Conformance";
constexpr char kClassName[] = "Vexilon Conformance";
constexpr char kUserClassKey[] = "Software\\Classes\\Vexilon Conformance";

// The calls a row makes. Each answers with a line of text, described with its maker below.
enum class Call {
  QueryValue,
  TempDirectory,
  CreateTemp,
  Delete,
  Exists,
  ShortPath,
  Spell,
  WriteFile,
  ReadFileAt,
  WriteProfile,
  ReadProfile,
  Expand,
  QueryValueWide,
  ExpandWide,
  Answers,
  ShowWithoutWaiting,
  Languages,
  ConvertAnsi,
  WideTempDirectory,
  FindWindow,
  IsMinimised,
  ShellOpen,
  InformationBox,
  ClipboardBlock,
  Allocate,
  Pause,
};

struct Step {
  explicit Step(Call kind) : call(kind) {}
  Call call;
  platform::RegistryRoot root = platform::RegistryRoot::CurrentUser;
  std::string text;                  // the sub-key, path, file or text to expand
  std::string prefix;                // of a temporary file
  std::string section;               // of a profile file
  std::string key;                   // in that section
  std::optional<std::string> value;  // written, or the fallback read; may be null
  std::u16string wide;               // a wide path or text
  std::uint32_t capacity = 0;        // of the buffer, in bytes or characters
  std::vector<std::string> chunks;   // what WriteFile writes, one call each
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;  // ReadFileAt's offsets, counts
  std::string parameters;                                      // the shell's parameters
  std::string caption;                                         // of an information box
  std::size_t size = 0;                                        // of a heap block
  platform::ShowState show = platform::ShowState::Hide;        // asked of the shell or a window
  bool minimised = false;                                      // the state awaited
};

// Opens subKey of root for reading, reads its default value into a buffer of capacity bytes,
// closes it: "open <status>" when not opened, else "<status> size <n> <type>" and, when
// read, the bytes read in quotes; type is text, expandable or other.
Step QueryValue(platform::RegistryRoot root, std::string subKey, std::uint32_t capacity);
// "<result>", and the text when the result is below capacity.
Step TempDirectory(std::uint32_t capacity);
// "<result>", and when nonzero the name and the file's bytes, or "missing", when zero "error"
// and Windows' error code; the name's unique
// number (one to four hexadecimal digits before ".tmp") is written <hex>, and so is the
// result when it is that number.
Step CreateTemp(std::string directory, std::string prefix);
// "1", or "0 error" and Windows' error code.
Step Delete(std::string path);
// "1" or "0".
Step Exists(std::string path);
// "<result>", and the short form when the result is below capacity.
Step ShortPath(std::u16string path, std::uint32_t capacity);
// "<result>", and the bytes written when nonzero.
Step Spell(std::u16string text, std::uint32_t capacity);
// Opens path for writing, writes each chunk, closes: "not opened", or "opened", then
// "<ok> <written>" for each chunk, "closed <ok>" and the file's bytes.
Step WriteFile(std::string path, std::vector<std::string> chunks);
// Opens path for reading, reads count bytes at each offset, closes: "not opened", or
// "opened", then "<ok> <read>" and the bytes read in quotes for each read, "closed <ok>".
Step ReadFileAt(std::string path, std::vector<std::pair<std::uint32_t, std::uint32_t>> reads);
// "1" or "0".
Step WriteProfile(std::string file, std::string section, std::string key,
                  std::optional<std::string> value);
// "<result>" and the text up to its terminator, or "unterminated".
Step ReadProfile(std::string file, std::string section, std::string key,
                 std::optional<std::string> fallback, std::uint32_t capacity);
// "<result>", and the expansion when the result is at most capacity.
Step Expand(std::string text, std::uint32_t capacity);
// The thread's language in four hexadecimal digits, then "user" and "system", each "set"
// when its language names a primary language, "unset" otherwise.
Step Languages();
// ConvertToAnsi of the first units of text into a buffer of capacity bytes: "<result>", and
// the bytes written when nonzero.
Step ConvertAnsi(std::u16string text, std::uint32_t units, std::uint32_t capacity);

// As QueryValue, through QueryDefaultValueWide: "open <status>" or "<status> size <n> <type>"
// and, when read, the text read in quotes (code units; other types: the bytes).
Step QueryValueWide(platform::RegistryRoot root, std::string subKey, std::uint32_t capacity);
// "<result>", and the wide expansion when the result is at most capacity (characters).
Step ExpandWide(std::u16string text, std::uint32_t capacity);
// Finds the row's window (kWindowClass) and asks whether its thread answers within
// milliseconds: "no window", or "1" or "0".
Step Answers(std::uint32_t milliseconds);
// Finds the row's window, asks it for the show state without waiting, then waits at most
// milliseconds for its minimised state to become minimised: "minimised <0 or 1>".
Step ShowWithoutWaiting(platform::ShowState show, bool minimised, std::uint32_t milliseconds);

// The class of the window a row may have.
constexpr char kWindowClass[] = "VexilonConformanceWindow";
// GetWideTempDirectory: "<result>", and the text when the result is below capacity.
Step WideTempDirectory(std::uint32_t capacity);
// "window" or "none".
Step FindClassWindow(std::string className);
// Finds the window of the class: "none", or whether it is minimised, "1" or "0".
Step MinimisedWindow(std::string className);
// "started" for a result above 32, else the result.
Step OpenInShell(std::string file, std::string parameters, std::string directory,
                 platform::ShowState show);
// Shows the box and, when it shows, reads and dismisses it: "returned", then what showed,
// "box <caption> <text> <buttons>", or "no box" (buttons: "OK" for the OK button alone).
Step InformationBox(std::string text, std::string caption);
// The clipboard's block of the format (a name the row registers): "no block", or "block",
// then "not locked", or "size <n>" and its bytes, and "unlocked".
Step ClipboardBlock(std::string format);
// AllocateMemory: "none", or "block", its bytes written and read back, "released".
Step Allocate(std::size_t size);
// "paused".
Step Pause(std::uint32_t milliseconds);

// A default value stored under HKEY_CURRENT_USER\key, its bytes as given (nothing added);
// or, without a value, the key alone.
struct StoredValue {
  std::string key;
  bool hasValue;
  std::uint32_t type;
  std::string bytes;
};

// A line of a profile file: the text after '=' as the file holds it.
struct ProfileLine {
  std::string file;
  std::string section;
  std::string key;
  std::string value;
};

struct Row {
  explicit Row(std::string rowName) : name(std::move(rowName)) {}

  // The row's state, set before its calls.
  Row& CodePage(unsigned page);
  Row& Value(std::string key, std::uint32_t type, std::string bytes);
  Row& Key(std::string key);                       // without a default value
  Row& File(std::string path, std::string bytes);  // a path ending in '\' is a folder
  Row& Line(std::string file, std::string section, std::string key, std::string value);
  Row& Variable(std::string variable, std::string value);
  // A top-level window of kWindowClass, minimised or not, on a thread of its own that answers
  // messages or (answers false) has stopped answering them.
  Row& WindowOnThread(bool answers, bool minimised);
  Row& TempIn(std::string directory);           // TMP and TEMP
  Row& ThreadLanguage(std::uint16_t language);  // the thread's locale: the language's own
  Row& WideTempIn(std::u16string directory);
  // A top-level window of the class, made for the row (not shown).
  Row& Window(std::string className, bool minimised);
  // A block on the clipboard in the format, which the row registers; the clipboard stays
  // open while the row runs, as a caller of GetClipboardBlock has it.
  Row& Clipboard(std::string format, std::string bytes);
  // A program at path (in the row's folder) that ends at once, without a window.
  Row& Program(std::string path);
  // The calls, and the answer Windows gives: each call's, joined by "; ".
  Row& Calls(std::vector<Step> calls, std::string windowsAnswer);
  // Wine 8's answer, where it departs from what Windows does and documents in a way the DLL
  // does not rely on; the fake gives Windows' answer.
  Row& UnderWine(std::string answer, std::string fault);

  std::string name;
  unsigned codePage = kWindows1252;
  std::optional<StoredValue> value;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<ProfileLine> lines;
  std::vector<std::pair<std::string, std::string>> environment;
  std::optional<std::string> tempDirectory;
  struct WindowState {
    bool answers;
    bool minimised;
  };
  std::optional<WindowState> window;
  std::optional<std::uint16_t> threadLanguage;
  std::optional<std::u16string> wideTempDirectory;
  std::vector<std::pair<std::string, bool>> windows;
  std::vector<std::pair<std::string, std::string>> clipboard;
  std::vector<std::string> programs;
  std::vector<Step> steps;
  std::string answer;
  std::string wineAnswer;  // empty: Wine answers as Windows
  std::string wineFault;
};

// Every row.
std::vector<Row> Rows();

// Text with each "<dir>" replaced by kFolder, and the other way round.
std::string InFolder(const std::string& text);
std::u16string InFolder(const std::u16string& text);
std::string OutOfFolder(const std::string& text);

}  // namespace conformance
