#include "fake_platform/fake_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "fake_platform/pe_image.h"
#include "fake_platform/version_tree.h"

namespace fake {
namespace {

World* g_current = nullptr;

constexpr long kNotFound = 2;       // ERROR_FILE_NOT_FOUND
constexpr long kInvalidHandle = 6;  // ERROR_INVALID_HANDLE
constexpr std::intptr_t kShellFileNotFound = 2;
constexpr unsigned char kFreshHeapByte = 0xA5;
constexpr std::size_t kLargestHeapBlock = std::size_t{1} << 31;

std::string Text(const char* text) { return text == nullptr ? "<null>" : text; }

// A wide text for the call record: code units up to 0x7F as they are, others as \u{hex}.
std::string Text(const char16_t* text) {
  if (text == nullptr) return "<null>";
  std::string out;
  for (; *text != 0; ++text) {
    if (*text < 0x80) {
      out += static_cast<char>(*text);
    } else {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\u{%X}", static_cast<unsigned>(*text));
      out += escaped;
    }
  }
  return out;
}

template <class Char>
Char LowerAscii(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

// Copies text with its terminator into buffer when it fits; returns its length, or 0
// when it does not fit.
template <class Char>
std::uint32_t CopyIfFits(const std::basic_string<Char>& text, Char* buffer,
                         std::uint32_t capacity) {
  if (text.size() + 1 > capacity) return 0;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<std::uint32_t>(text.size());
}

template <class... Parts>
std::string Join(const Parts&... parts) {
  std::string out;
  ((out += (out.empty() ? "" : "|"), out += parts), ...);
  return out;
}

template <class Text>
bool SameIgnoringCase(const Text& a, const Text& b) {
  return !IgnoringCase()(a, b) && !IgnoringCase()(b, a);
}

template <class Char>
bool LessIgnoringCase(const std::basic_string<Char>& a, const std::basic_string<Char>& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](Char x, Char y) { return LowerAscii(x) < LowerAscii(y); });
}

// A path without its trailing backslash, unless that is all the path there is after a drive.
template <class Char>
std::basic_string<Char> WithoutTrailingBackslash(std::basic_string<Char> path) {
  if (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
  return path;
}

// windows-1252's characters for the bytes 0x80 to 0x9F; the others are Latin-1's. The five
// bytes the code page leaves undefined stand for the control characters of the same value,
// both ways, as in Windows' table.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
constexpr unsigned kUtf8CodePage = 65001;
constexpr char16_t kReplacementCharacter = 0xFFFD;

std::optional<char> SpellIn1252(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  const char16_t* found = std::find(std::begin(kWindows1252High), std::end(kWindows1252High), unit);
  if (found == std::end(kWindows1252High)) return std::nullopt;
  return static_cast<char>(0x80 + (found - std::begin(kWindows1252High)));
}

// UTF-8 widened: a malformed sequence gives U+FFFD, as MultiByteToWideChar does.
std::u16string WidenUtf8(const std::string& text) {
  std::u16string wide;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    bool wellFormed = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
    for (std::size_t i = 1; i < length && wellFormed; ++i) {
      const auto next = at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
      wellFormed = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    if (!wellFormed || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
      wide += kReplacementCharacter;
      ++at;
      continue;
    }
    if (point >= 0x10000) {
      wide += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      wide += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<char16_t>(point);
    }
    at += length;
  }
  return wide;
}

// Wide text in UTF-8; nothing for a lone surrogate, which UTF-8 cannot spell.
std::optional<std::string> SpellUtf8(const std::u16string& wide) {
  std::string out;
  for (std::size_t at = 0; at < wide.size(); ++at) {
    char32_t point = wide[at];
    if (point >= 0xD800 && point <= 0xDBFF && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 &&
        wide[at + 1] <= 0xDFFF) {
      point = 0x10000 + ((point - 0xD800) << 10) + (wide[++at] - 0xDC00);
    } else if (point >= 0xD800 && point <= 0xDFFF) {
      return std::nullopt;
    }
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | (point >> 6));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | (point >> 12));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (point >> 18));
      out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return out;
}

// A profile value as reading gives it: without the blanks around it, and without a pair of
// matching quotes (single or double) around the rest.
std::string AsRead(const std::string& value) {
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::string text = value.substr(first, value.find_last_not_of(" \t") - first + 1);
  if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0]) {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// %NAME% replaced by its value, which lookup gives (nothing for an unknown name); "%NAME%"
// of an unknown name, and a lone "%", stay as they are.
template <class Text, class Lookup>
Text Expand(const Text& text, const Lookup& lookup) {
  Text out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('%', at);
    const std::size_t close = open == Text::npos ? open : text.find('%', open + 1);
    if (close == Text::npos) break;
    out += text.substr(at, open - at);
    const std::optional<Text> value = lookup(text.substr(open + 1, close - open - 1));
    out += value ? *value : text.substr(open, close - open + 1);
    at = close + 1;
  }
  return out + text.substr(std::min(at, text.size()));
}

ProfileSection::iterator FindKey(ProfileSection& section, const std::string& key) {
  return std::find_if(section.begin(), section.end(),
                      [&](const auto& entry) { return SameIgnoringCase(entry.first, key); });
}

}  // namespace

namespace {

struct OpRow {
  const char* name;
  bool canFail;
};
constexpr OpRow kOps[] = {
#define VX_FAKE_OP(name, canFail) {#name, canFail},
    VX_PLATFORM_OPERATIONS(VX_FAKE_OP)
#undef VX_FAKE_OP
};

// Every row of the list names an operation that platform.h declares.
#define VX_FAKE_OP(name, canFail) \
  static_assert(std::is_function_v<decltype(platform::name)>, #name " is declared");
VX_PLATFORM_OPERATIONS(VX_FAKE_OP)
#undef VX_FAKE_OP

}  // namespace

const char* OpName(Op op) { return kOps[static_cast<std::size_t>(op)].name; }

bool IsFailable(Op op) { return kOps[static_cast<std::size_t>(op)].canFail; }

World::World() {
  if (g_current != nullptr) throw std::logic_error("one fake::World at a time");
  g_current = this;
}

World::~World() {
  for (auto& [block, size] : allocations_) std::free(block);
  g_current = nullptr;
}

World& Current() {
  if (g_current == nullptr) throw std::logic_error("no fake::World in force");
  return *g_current;
}

const std::u16string kUnspellableTempDirectory =
    u"C:\\Users\\\u0141ukasz \u017B\u00F3\u0142\u0107\\Temp\\";
const std::string kUnspellableTempBestFit = "C:\\Users\\Lukasz Z\xF3lc\\Temp\\";
const std::string kUnspellableTempShortForm = "C:\\Users\\_UKA~1EP\\Temp\\";

void World::SetUnspellableTempDirectory(bool withShortForm) {
  tempDirectory = kUnspellableTempBestFit;
  wideTempDirectory = kUnspellableTempDirectory;
  if (withShortForm) shortPaths[kUnspellableTempDirectory] = Widen(kUnspellableTempShortForm);
}

std::string TempDirectoryOfLength(std::size_t length) {
  return "C:\\" + std::string(length - 4, 't') + "\\";
}

std::vector<unsigned char> CountedBlock(const std::string& data) {
  return CountedBlock(data, static_cast<std::uint32_t>(data.size()));
}

std::vector<unsigned char> CountedBlock(const std::string& data, std::uint32_t count) {
  // The count, little-endian, then the bytes: the block sized once (GCC 12 at -O3 takes
  // the growth of a four-byte vector by insert for a write past its end).
  constexpr std::size_t kCountBytes = 4;
  std::vector<unsigned char> block(kCountBytes + data.size());
  for (std::size_t i = 0; i < kCountBytes; ++i) {
    block[i] = static_cast<unsigned char>(count >> (8 * i));
  }
  std::memcpy(block.data() + kCountBytes, data.data(), data.size());
  return block;
}

std::u16string Widen(const std::string& ansi) {
  std::u16string wide;
  for (char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    wide += byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t{byte};
  }
  return wide;
}

bool IgnoringCase::operator()(const std::string& a, const std::string& b) const {
  return LessIgnoringCase(a, b);
}

bool IgnoringCase::operator()(const std::u16string& a, const std::u16string& b) const {
  return LessIgnoringCase(a, b);
}

std::u16string World::WidenAnsi(const std::string& ansi) const {
  return ansiCodePage == kUtf8CodePage ? WidenUtf8(ansi) : Widen(ansi);
}

std::optional<std::string> World::SpellAnsi(const std::u16string& wide) const {
  if (ansiCodePage == kUtf8CodePage) return SpellUtf8(wide);
  std::string out;
  for (char16_t unit : wide) {
    const std::optional<char> byte = SpellIn1252(unit);
    if (!byte) return std::nullopt;
    out += *byte;
  }
  return out;
}

std::string World::SpellAnsiBestFit(const std::u16string& wide) const {
  constexpr char16_t kFirstFullwidth = 0xFF01;
  constexpr char16_t kLastFullwidth = 0xFF5E;
  constexpr char16_t kFullwidthOffset = 0xFEE0;
  if (ansiCodePage == kUtf8CodePage) {
    std::u16string mended = wide;
    for (std::size_t at = 0; at < mended.size(); ++at) {
      const bool high = mended[at] >= 0xD800 && mended[at] <= 0xDBFF;
      const bool low = mended[at] >= 0xDC00 && mended[at] <= 0xDFFF;
      if (high && at + 1 < mended.size() && mended[at + 1] >= 0xDC00 && mended[at + 1] <= 0xDFFF) {
        ++at;
      } else if (high || low) {
        mended[at] = kReplacementCharacter;
      }
    }
    return *SpellUtf8(mended);
  }
  std::string out;
  for (char16_t unit : wide) {
    const std::optional<char> byte = SpellIn1252(unit);
    if (byte) {
      out += *byte;
    } else if (unit >= kFirstFullwidth && unit <= kLastFullwidth) {
      out += static_cast<char>(unit - kFullwidthOffset);
    } else {
      out += '?';
    }
  }
  return out;
}

bool World::FolderExists(const std::string& path) const {
  const std::string folder = WithoutTrailingBackslash(path);
  if (directories.count(folder) > 0) return true;
  // A listed short form, and the path it is the short form of, exist.
  for (const auto& [longForm, shortForm] : shortPaths) {
    for (const std::u16string* listed : {&longForm, &shortForm}) {
      const std::optional<std::string> spelled = SpellAnsi(*listed);
      if (spelled && SameIgnoringCase(WithoutTrailingBackslash(*spelled), folder)) return true;
    }
  }
  if (!tempDirectoryExists) return false;
  const std::optional<std::string> wideSpelled =
      wideTempDirectory ? SpellAnsi(*wideTempDirectory) : std::nullopt;
  return SameIgnoringCase(WithoutTrailingBackslash(tempDirectory), folder) ||
         (wideSpelled && SameIgnoringCase(WithoutTrailingBackslash(*wideSpelled), folder));
}

bool World::PathExists(const std::string& path) const {
  return files.count(path) > 0 || FolderExists(path);
}

std::optional<std::u16string> World::ShortFormOf(const std::u16string& path) const {
  const std::u16string bare = WithoutTrailingBackslash(path);
  for (const auto& [longForm, shortForm] : shortPaths) {
    if (SameIgnoringCase(WithoutTrailingBackslash(longForm), bare)) {
      return WithoutTrailingBackslash(shortForm) + (bare.size() < path.size() ? u"\\" : u"");
    }
  }
  // Any other existing path is its own short form: one already short, or on a volume that
  // makes no short names.
  const std::optional<std::string> spelled = SpellAnsi(path);
  const bool isTempDirectory = tempDirectoryExists && wideTempDirectory &&
                               SameIgnoringCase(WithoutTrailingBackslash(*wideTempDirectory), bare);
  if (isTempDirectory || (spelled && PathExists(*spelled))) return path;
  return std::nullopt;
}

bool World::CanMakeFileAt(const std::string& path) const {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return true;  // the current or the Windows directory
  const std::string folder = path.substr(0, slash);
  return (folder.size() == 2 && folder[1] == ':') || FolderExists(folder);
}

bool World::Enter(Op op, std::string args) {
  calls.push_back({op, std::move(args)});
  const int nth = ++callCounts_[op];
  if (!IsFailable(op)) return false;
  ++failableCalls;
  bool fail = failAlways.count(op) > 0;
  auto it = failOnNthCall.find(op);
  if (it != failOnNthCall.end() && it->second == nth) fail = true;
  if (failFailableCall != 0 && failFailableCall == failableCalls) fail = true;
  injectedFailure = injectedFailure || fail;
  return fail;
}

std::vector<std::string> World::CallsOf(Op op) const {
  std::vector<std::string> out;
  for (const Call& call : calls) {
    if (call.op == op) out.push_back(call.args);
  }
  return out;
}

int World::CountOf(Op op) const {
  auto it = callCounts_.find(op);
  return it == callCounts_.end() ? 0 : it->second;
}

std::string World::Held(const std::set<std::string>& keep) const {
  std::ostringstream out;
  if (!openKeys_.empty()) out << openKeys_.size() << " registry key(s) open; ";
  if (!allocations_.empty()) out << allocations_.size() << " heap block(s) held; ";
  for (const auto& [format, block] : clipboard) {
    if (block.lockCount > 0) out << "clipboard block " << format << " locked; ";
  }
  for (const auto& [handle, name] : openFiles_) out << "file open: " << name << "; ";
  for (const std::string& name : tempFilesCreated) {
    if (files.count(name) > 0 && keep.count(name) == 0)
      out << "temporary file left: " << name << "; ";
  }
  for (const std::string& m : misuse) out << "misuse: " << m << "; ";
  return out.str();
}

void World::SetRegistration(const std::string& commandLine, platform::ValueType type) {
  classesRoot["Vexilon Sign\\shell\\open\\command"] = {true, commandLine + '\0', type};
}

void World::SetRegistration(const std::u16string& wide, const std::string& bestFit,
                            platform::ValueType type) {
  classesRoot["Vexilon Sign\\shell\\open\\command"] = {true, bestFit + '\0', type, wide + u'\0'};
}

void World::AddProgram(const std::string& path, std::uint16_t language, std::uint16_t codePage,
                       const std::optional<std::string>& fileVersion) {
  AddProgram(path, VersionBlockBytes(ProgramVersionTree(language, codePage, fileVersion)));
}

void World::AddProgram(const std::string& path, const std::string& versionBlock) {
  files[path] = PeImageBytes(versionBlock);
}

void World::AnswerOnStart(const TransmissionAnswer& answer) {
  onShellOpen = [this, answer](const ShellStart& start) {
    static const char kSection[] = "Vexilon Transmission File";
    const std::string file = start.parameters.substr(1, start.parameters.size() - 2);
    if (answer.fileOut) SetProfileValue(file, kSection, "File Out", *answer.fileOut);
    if (answer.errorMessage) SetProfileValue(file, kSection, "Error Message", *answer.errorMessage);
    if (answer.complete) SetProfileValue(file, kSection, "Transmission Complete", *answer.complete);
  };
}

void World::SetProfileValue(const std::string& file, const std::string& section,
                            const std::string& key, const std::string& value) {
  ProfileSection& entries = profiles[file][section];
  auto it = FindKey(entries, key);
  if (it == entries.end()) {
    entries.emplace_back(key, value);
  } else {
    it->second = value;
  }
}

std::optional<std::string> World::ProfileValue(const std::string& file, const std::string& section,
                                               const std::string& key) const {
  auto p = profiles.find(file);
  if (p == profiles.end()) return std::nullopt;
  auto s = p->second.find(section);
  if (s == p->second.end()) return std::nullopt;
  for (const auto& [k, v] : s->second) {
    if (SameIgnoringCase(k, key)) return v;
  }
  return std::nullopt;
}

platform::RegistryKey World::OpenKey(const NameMap<RegistryValue>* root,
                                     const std::string& subKey) {
  auto key = reinterpret_cast<platform::RegistryKey>(nextHandle_++);
  openKeys_[key] = {root, subKey};
  return key;
}

const RegistryValue* World::ValueOf(platform::RegistryKey key) const {
  auto it = openKeys_.find(key);
  return it == openKeys_.end() ? nullptr : &it->second.root->at(it->second.subKey);
}

void World::CloseKey(platform::RegistryKey key) {
  if (openKeys_.erase(key) == 0) misuse.push_back("closed a registry key not open");
}

void* World::Allocate(std::size_t size) {
  // A request the heap cannot give fails, as HeapAlloc does: the fake's heap gives no block
  // larger than kLargestHeapBlock, within what the sanitizers allow.
  if (size > kLargestHeapBlock) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  // A heap block's bytes are whatever was there before: never zeros to rely on.
  if (block != nullptr) std::memset(block, kFreshHeapByte, size);
  allocations_[block] = size;
  return block;
}

void World::Release(void* block) {
  auto it = allocations_.find(block);
  if (it == allocations_.end()) {
    misuse.push_back("released a heap block not held");
    return;
  }
  std::free(block);
  allocations_.erase(it);
}

platform::FileHandle World::OpenFile(const std::string& name, bool fresh) {
  auto handle = reinterpret_cast<platform::FileHandle>(nextHandle_++);
  openFiles_[handle] = name;
  if (fresh) files[name].clear();  // created anew
  return handle;
}

const std::string* World::FileOf(platform::FileHandle file) const {
  auto it = openFiles_.find(file);
  return it == openFiles_.end() ? nullptr : &it->second;
}

bool World::CloseFileHandle(platform::FileHandle file) {
  if (openFiles_.erase(file) == 0) {
    misuse.push_back("closed a file handle not open");
    return false;
  }
  return true;
}

std::string World::MakeTempName(const std::string& directory, const std::string& prefix,
                                std::uint32_t* unique) {
  *unique = ++tempCounter_;
  char number[16];
  std::snprintf(number, sizeof number, "%X", *unique);
  const char* separator = !directory.empty() && directory.back() == '\\' ? "" : "\\";
  return directory + separator + prefix.substr(0, 3) + number + ".tmp";
}

}  // namespace fake

// ---- The platform operations, served by the world in force ----------------------------

namespace platform {

using fake::Current;
using fake::Op;
using fake::Text;

const FileHandle kInvalidFile = reinterpret_cast<FileHandle>(static_cast<std::intptr_t>(-1));

long OpenRegistryKey(RegistryRoot root, const char* subKey, std::uint32_t access,
                     RegistryKey* key) {
  auto& world = Current();
  const char* rootName = root == RegistryRoot::LocalMachine  ? "HKLM"
                         : root == RegistryRoot::CurrentUser ? "HKCU"
                                                             : "HKCR";
  if (world.Enter(Op::OpenRegistryKey,
                  fake::Join(std::string(rootName), Text(subKey), std::to_string(access)))) {
    return fake::kNotFound;
  }
  // Where the key is: HKEY_CLASSES_ROOT shows the user's classes first, then the machine's.
  const std::string classes = std::string("Software\\Classes\\") + subKey;
  using Place = std::pair<const fake::NameMap<fake::RegistryValue>*, std::string>;
  const std::vector<Place> places =
      root == RegistryRoot::LocalMachine  ? std::vector<Place>{{&world.localMachine, subKey}}
      : root == RegistryRoot::CurrentUser ? std::vector<Place>{{&world.currentUser, subKey}}
                                          : std::vector<Place>{{&world.currentUser, classes},
                                                               {&world.classesRoot, subKey},
                                                               {&world.localMachine, classes}};
  for (const auto& [values, name] : places) {
    if (values->count(name) > 0) {
      *key = world.OpenKey(values, name);
      return 0;
    }
  }
  return fake::kNotFound;
}

long QueryDefaultValue(RegistryKey key, char* buffer, std::uint32_t* size, ValueType* type) {
  auto& world = Current();
  if (world.Enter(Op::QueryDefaultValue, std::to_string(*size))) return fake::kNotFound;
  const fake::RegistryValue* value = world.ValueOf(key);
  if (value == nullptr) {
    world.misuse.push_back("queried a registry key not open");
    return fake::kInvalidHandle;
  }
  if (!value->present) return fake::kNotFound;
  *type = value->type;
  if (value->bytes.size() > *size) {
    *size = static_cast<std::uint32_t>(value->bytes.size());
    return kErrorMoreData;
  }
  std::memcpy(buffer, value->bytes.data(), value->bytes.size());
  *size = static_cast<std::uint32_t>(value->bytes.size());
  return 0;
}

long QueryDefaultValueWide(RegistryKey key, WideChar* buffer, std::uint32_t* size,
                           ValueType* type) {
  auto& world = Current();
  if (world.Enter(Op::QueryDefaultValueWide, std::to_string(*size))) return fake::kNotFound;
  const fake::RegistryValue* value = world.ValueOf(key);
  if (value == nullptr) {
    world.misuse.push_back("queried a registry key not open");
    return fake::kInvalidHandle;
  }
  if (!value->present) return fake::kNotFound;
  *type = value->type;
  std::string bytes = value->bytes;  // Other: the bytes as they are
  if (value->type != ValueType::Other) {
    const std::u16string text = value->wide.value_or(world.WidenAnsi(value->bytes));
    bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  }
  if (bytes.size() > *size) {
    *size = static_cast<std::uint32_t>(bytes.size());
    return kErrorMoreData;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  *size = static_cast<std::uint32_t>(bytes.size());
  return 0;
}

void CloseRegistryKey(RegistryKey key) {
  auto& world = Current();
  world.Enter(Op::CloseRegistryKey, "");
  world.CloseKey(key);
}

WindowHandle FindTopLevelWindow(const char* className) {
  auto& world = Current();
  if (world.Enter(Op::FindTopLevelWindow, Text(className))) return nullptr;
  auto it = world.windows.find(className);
  return it == world.windows.end() ? nullptr : &it->second;
}

void BringToForeground(WindowHandle window) {
  Current().Enter(Op::BringToForeground, "");
  static_cast<fake::Window*>(window)->foreground = true;
}

bool IsMinimised(WindowHandle window) {
  if (Current().Enter(Op::IsMinimised, "")) return false;
  return static_cast<fake::Window*>(window)->minimised;
}

namespace {

// The window takes the show state.
void TakeShowState(fake::Window& window, ShowState state) {
  window.shown.push_back(state);
  if (state == ShowState::Restore) window.minimised = false;
}

}  // namespace

bool WindowAnswers(WindowHandle window, std::uint32_t milliseconds) {
  if (Current().Enter(Op::WindowAnswers, std::to_string(milliseconds))) return false;
  return static_cast<fake::Window*>(window)->answers;
}

void ShowWindowWithoutWaiting(WindowHandle window, ShowState state) {
  Current().Enter(Op::ShowWindowWithoutWaiting, std::to_string(static_cast<int>(state)));
  auto& w = *static_cast<fake::Window*>(window);
  if (w.answers) {
    TakeShowState(w, state);
  } else {
    w.pending.push_back(state);
  }
}

std::intptr_t ShellOpen(const char* file, const char* parameters, const char* directory,
                        ShowState state) {
  auto& world = Current();
  if (world.Enter(Op::ShellOpen, fake::Join(Text(file), Text(parameters), Text(directory),
                                            std::to_string(static_cast<int>(state))))) {
    return fake::kShellFileNotFound;
  }
  fake::ShellStart start{Text(file), Text(parameters), directory == nullptr, Text(directory),
                         state};
  world.shellStarts.push_back(start);
  if (world.files.count(start.file) == 0) return fake::kShellFileNotFound;
  if (world.shellResult > 32 && world.onShellOpen) world.onShellOpen(start);
  return world.shellResult;
}

void ShowInformationBox(const char* text, const char* caption) {
  auto& world = Current();
  world.Enter(Op::ShowInformationBox, fake::Join(Text(text), Text(caption)));
  world.messageBoxes.push_back({Text(text), Text(caption)});
}

std::uint32_t GetTempDirectory(std::uint32_t capacity, char* buffer) {
  auto& world = Current();
  if (world.Enter(Op::GetTempDirectory, std::to_string(capacity))) return 0;
  const std::string& dir = world.tempDirectory;
  if (dir.size() + 1 > capacity) return static_cast<std::uint32_t>(dir.size() + 1);
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<std::uint32_t>(dir.size());
}

// Windows' error codes of the failures the fake tells apart.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorAccessDenied = 5;   // a folder, where a file is deleted
constexpr std::uint32_t kErrorNameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
constexpr std::uint32_t kErrorDirectory = 267;    // ERROR_DIRECTORY: no such folder

std::uint32_t Failed(std::uint32_t* error, std::uint32_t code) {
  if (error != nullptr) *error = code;
  return 0;
}

std::uint32_t CreateTempFile(const char* directory, const char* prefix, char* name,
                             std::uint32_t* error) {
  auto& world = Current();
  if (world.Enter(Op::CreateTempFile, fake::Join(Text(directory), Text(prefix)))) {
    return Failed(error, world.injectedError);
  }
  if (!world.FolderExists(directory)) return Failed(error, kErrorDirectory);
  std::uint32_t unique = 0;
  const std::string made = world.MakeTempName(directory, prefix, &unique);
  if (made.size() + 1 > kTempNameCapacity) return Failed(error, kErrorNameTooLong);
  std::memcpy(name, made.c_str(), made.size() + 1);
  world.files[made] = "";
  world.tempFilesCreated.push_back(made);
  return unique;
}

bool DeleteFileNamed(const char* name, std::uint32_t* error) {
  auto& world = Current();
  if (world.Enter(Op::DeleteFileNamed, Text(name))) return Failed(error, world.injectedError) != 0;
  const bool existed = world.files.erase(name) > 0;
  world.profiles.erase(name);
  if (!existed) Failed(error, world.FolderExists(name) ? kErrorAccessDenied : kErrorFileNotFound);
  return existed;
}

bool PathExists(const char* path) {
  auto& world = Current();
  if (world.Enter(Op::PathExists, Text(path))) return false;
  return world.PathExists(path);
}

std::uint32_t GetWideTempDirectory(std::uint32_t capacity, WideChar* buffer) {
  auto& world = Current();
  if (world.Enter(Op::GetWideTempDirectory, std::to_string(capacity))) return 0;
  const std::u16string dir = world.wideTempDirectory.value_or(world.WidenAnsi(world.tempDirectory));
  if (dir.size() + 1 > capacity) return static_cast<std::uint32_t>(dir.size() + 1);
  return fake::CopyIfFits(dir, buffer, capacity);
}

std::uint32_t GetShortPath(const WideChar* path, WideChar* buffer, std::uint32_t capacity) {
  auto& world = Current();
  if (world.Enter(Op::GetShortPath, fake::Join(Text(path), std::to_string(capacity)))) return 0;
  const std::optional<std::u16string> found = world.ShortFormOf(path);
  if (!found) return 0;
  const std::u16string& shortForm = *found;
  if (shortForm.size() + 1 > capacity) return static_cast<std::uint32_t>(shortForm.size() + 1);
  return fake::CopyIfFits(shortForm, buffer, capacity);
}

std::uint32_t SpellInAnsi(const WideChar* text, char* buffer, std::uint32_t capacity) {
  auto& world = Current();
  if (world.Enter(Op::SpellInAnsi, fake::Join(Text(text), std::to_string(capacity)))) return 0;
  const std::u16string wide = text;
  if (wide.size() >= kWidePathCapacity) return 0;
  const std::optional<std::string> spelled = world.SpellAnsi(wide);
  return spelled ? fake::CopyIfFits(*spelled, buffer, capacity) : 0;
}

FileHandle OpenFileForWriting(const char* name) {
  auto& world = Current();
  if (world.Enter(Op::OpenFileForWriting, Text(name))) return kInvalidFile;
  if (!world.CanMakeFileAt(name)) return kInvalidFile;
  return world.OpenFile(name);
}

bool WriteToFile(FileHandle file, const void* bytes, std::uint32_t count, std::uint32_t* written) {
  auto& world = Current();
  world.writeRequests.push_back(count);
  if (world.Enter(Op::WriteToFile, std::to_string(count))) {
    *written = 0;
    return false;
  }
  const std::string* name = world.FileOf(file);
  if (name == nullptr) {
    world.misuse.push_back("wrote to a file handle not open");
    *written = 0;
    return false;
  }
  const std::uint32_t amount = world.writeAmount ? world.writeAmount(count) : count;
  if (world.keepWrittenBytes) {
    world.files[*name].append(static_cast<const char*>(bytes), std::min(amount, count));
  }
  *written = amount;
  return true;
}

bool CloseFile(FileHandle file) {
  auto& world = Current();
  world.Enter(Op::CloseFile, "");
  return world.CloseFileHandle(file);
}

FileHandle OpenFileForReading(const char* name) {
  auto& world = Current();
  if (world.Enter(Op::OpenFileForReading, Text(name))) return kInvalidFile;
  if (world.files.count(name) == 0) return kInvalidFile;
  return world.OpenFile(name, false);
}

bool ReadFromFile(FileHandle file, std::uint32_t offset, void* buffer, std::uint32_t count,
                  std::uint32_t* read) {
  auto& world = Current();
  *read = 0;
  if (world.Enter(Op::ReadFromFile, fake::Join(std::to_string(offset), std::to_string(count)))) {
    return false;
  }
  const std::string* name = world.FileOf(file);
  if (name == nullptr) {
    world.misuse.push_back("read from a file handle not open");
    return false;
  }
  const std::string& bytes = world.files[*name];
  if (offset >= bytes.size()) return false;  // as ReadFile at the end of a file
  *read = static_cast<std::uint32_t>(std::min<std::size_t>(count, bytes.size() - offset));
  std::memcpy(buffer, bytes.data() + offset, *read);
  return true;
}

bool WriteProfileText(const char* section, const char* key, const char* value, const char* file) {
  auto& world = Current();
  if (world.Enter(Op::WriteProfileText,
                  fake::Join(Text(section), Text(key), Text(value), Text(file)))) {
    return false;
  }
  if (world.files.count(file) == 0) {
    if (value == nullptr) return true;  // nothing to remove, and no file made for it
    if (!world.CanMakeFileAt(file)) return false;
    world.files[file] = "";
  }
  fake::ProfileSection& entries = world.profiles[file][section];
  auto it = fake::FindKey(entries, key);
  if (value == nullptr) {
    if (it != entries.end()) entries.erase(it);
  } else if (it == entries.end()) {
    entries.emplace_back(key, value);
  } else {
    it->second = value;
  }
  return true;
}

std::uint32_t ReadProfileText(const char* section, const char* key, const char* fallback,
                              char* buffer, std::uint32_t capacity, const char* file) {
  auto& world = Current();
  if (world.beforeProfileRead) world.beforeProfileRead(section, key, file);
  std::optional<std::string> found;
  if (!world.Enter(Op::ReadProfileText, fake::Join(Text(section), Text(key), Text(fallback),
                                                   std::to_string(capacity), Text(file)))) {
    found = world.ProfileValue(file, section, key);
  }
  // The fallback loses its trailing blanks.
  std::string text = found ? fake::AsRead(*found) : (fallback == nullptr ? "" : fallback);
  if (!found) text.erase(text.find_last_not_of(' ') + 1);
  if (capacity == 0) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<std::uint32_t>(n);
}

std::uint32_t ExpandEnvironmentText(const char* text, char* buffer, std::uint32_t capacity) {
  auto& world = Current();
  if (world.Enter(Op::ExpandEnvironmentText, fake::Join(Text(text), std::to_string(capacity)))) {
    return 0;
  }
  const std::string expanded = fake::Expand(std::string(text), [&world](const std::string& name) {
    const auto found = world.environment.find(name);
    return found != world.environment.end() ? std::optional<std::string>(found->second)
                                            : std::nullopt;
  });
  fake::CopyIfFits(expanded, buffer, capacity);
  return static_cast<std::uint32_t>(expanded.size() + 1);
}

std::uint32_t ExpandWideEnvironmentText(const WideChar* text, WideChar* buffer,
                                        std::uint32_t capacity) {
  auto& world = Current();
  if (world.Enter(Op::ExpandWideEnvironmentText,
                  fake::Join(Text(text), std::to_string(capacity)))) {
    return 0;
  }
  // The environment's names and values are ANSI texts of the code page.
  const std::u16string expanded =
      fake::Expand(std::u16string(text), [&world](const std::u16string& name) {
        const std::optional<std::string> spelled = world.SpellAnsi(name);
        const auto found = spelled ? world.environment.find(*spelled) : world.environment.end();
        return found != world.environment.end()
                   ? std::optional<std::u16string>(world.WidenAnsi(found->second))
                   : std::nullopt;
      });
  fake::CopyIfFits(expanded, buffer, capacity);
  return static_cast<std::uint32_t>(expanded.size() + 1);
}

Languages GetLanguages() {
  auto& world = Current();
  world.Enter(Op::GetLanguages, "");
  return world.languages;
}

std::uint32_t ConvertToAnsi(const WideChar* text, std::uint32_t units, char* buffer,
                            std::uint32_t capacity) {
  auto& world = Current();
  if (world.Enter(Op::ConvertToAnsi, fake::Join(std::to_string(units), std::to_string(capacity)))) {
    return 0;
  }
  if (units == 0) return 0;
  const std::string spelt = world.SpellAnsiBestFit(std::u16string(text, units));
  if (spelt.size() > capacity) return 0;
  std::memcpy(buffer, spelt.data(), spelt.size());
  return static_cast<std::uint32_t>(spelt.size());
}

void* AllocateMemory(std::size_t size) {
  auto& world = Current();
  if (world.Enter(Op::AllocateMemory, std::to_string(size))) return nullptr;
  return world.Allocate(size);
}

void ReleaseMemory(void* block) {
  auto& world = Current();
  world.Enter(Op::ReleaseMemory, "");
  world.Release(block);
}

MemoryHandle GetClipboardBlock(std::uint32_t format) {
  auto& world = Current();
  if (world.Enter(Op::GetClipboardBlock, std::to_string(format))) return nullptr;
  auto it = world.clipboard.find(format);
  return it == world.clipboard.end() ? nullptr : &it->second;
}

void* LockMemory(MemoryHandle block) {
  auto& world = Current();
  if (world.Enter(Op::LockMemory, "")) return nullptr;
  auto* b = static_cast<fake::GlobalBlock*>(block);
  if (!b->lockable || b->bytes.empty()) return nullptr;
  ++b->lockCount;
  return b->bytes.data();
}

void UnlockMemory(MemoryHandle block) {
  Current().Enter(Op::UnlockMemory, "");
  auto* b = static_cast<fake::GlobalBlock*>(block);
  ++b->unlockCalls;
  if (b->lockCount > 0) --b->lockCount;
}

std::size_t MemorySize(MemoryHandle block) {
  auto& world = Current();
  if (world.Enter(Op::MemorySize, "")) return 0;
  auto* b = static_cast<fake::GlobalBlock*>(block);
  return b->reportedSize ? *b->reportedSize : b->bytes.size();
}

void Pause(std::uint32_t milliseconds) {
  auto& world = Current();
  world.Enter(Op::Pause, std::to_string(milliseconds));
  ++world.pauses;
  world.pausedMilliseconds += milliseconds;
  if (world.onPause) world.onPause(milliseconds);
}

}  // namespace platform
