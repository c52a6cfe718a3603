#include "fake_platform/fake_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace fake {
namespace {

World* g_current = nullptr;

constexpr long kNotFound = 2;       // ERROR_FILE_NOT_FOUND
constexpr long kInvalidHandle = 6;  // ERROR_INVALID_HANDLE
constexpr std::intptr_t kShellFileNotFound = 2;
constexpr std::uint32_t kResourceMagic = 0x52565846;  // "FXVR"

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

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// %NAME% replaced by its value from the environment; "%NAME%" of an unknown name, and a
// lone "%", stay as they are.
std::string Expand(const std::string& text, const std::map<std::string, std::string>& environment) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('%', at);
    const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    if (close == std::string::npos) break;
    out += text.substr(at, open - at);
    const std::string name = text.substr(open + 1, close - open - 1);
    const auto found =
        std::find_if(environment.begin(), environment.end(),
                     [&](const auto& variable) { return SameIgnoringCase(variable.first, name); });
    out += found != environment.end() ? found->second : text.substr(open, close - open + 1);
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
  std::vector<unsigned char> block = {
      static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
      static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

std::u16string Widen(const std::string& ansi) {
  std::u16string wide;
  for (char c : ansi) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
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

void World::AddProgram(const std::string& path, std::uint16_t language, std::uint16_t codePage,
                       const std::optional<std::string>& fileVersion) {
  files[path] = "MZ";
  VersionResource& resource = versionResources[path];
  std::string entry(4, '\0');
  std::memcpy(&entry[0], &language, 2);
  std::memcpy(&entry[2], &codePage, 2);
  resource.values["\\VarFileInfo\\Translation"] = {entry, 4};
  if (fileVersion) {
    char table[9];
    std::snprintf(table, sizeof table, "%04x%04x", language, codePage);
    resource.values[std::string("\\StringFileInfo\\") + table + "\\FileVersion"] = {
        *fileVersion + '\0', static_cast<std::uint32_t>(fileVersion->size() + 1)};
  }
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

platform::RegistryKey World::OpenKey(const std::map<std::string, RegistryValue>* root,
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
  void* block = std::malloc(size == 0 ? 1 : size);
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

platform::FileHandle World::OpenFile(const std::string& name) {
  auto handle = reinterpret_cast<platform::FileHandle>(nextHandle_++);
  openFiles_[handle] = name;
  files[name].clear();  // created anew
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

std::string World::MakeTempName(const std::string& directory, const std::string& prefix) {
  char unique[16];
  std::snprintf(unique, sizeof unique, "%X", ++tempCounter_);
  return directory + prefix.substr(0, 3) + unique + ".tmp";
}

bool World::FillBlockFor(const std::string& path, std::uint32_t size, void* block) {
  if (versionResources.count(path) == 0) return false;
  std::string bytes = SerialiseResource(path);
  if (bytes.size() > size) return false;
  const std::uint32_t header[2] = {kResourceMagic, static_cast<std::uint32_t>(resourceIds_.size())};
  resourceIds_.push_back(path);
  std::memcpy(&bytes[0], header, sizeof header);
  std::memcpy(block, bytes.data(), bytes.size());
  return true;
}

std::string World::SerialiseResource(const std::string& path) const {
  // Header: magic, resource id; then each value's bytes, in the map's order.
  const VersionResource& resource = versionResources.at(path);
  std::string block(8, '\0');
  for (const auto& [name, value] : resource.values) block += value.bytes;
  return block;
}

const VersionResource* World::ResourceOfBlock(const void* block, std::size_t* headerSize) const {
  std::uint32_t header[2];
  std::memcpy(header, block, sizeof header);
  if (header[0] != kResourceMagic || header[1] >= resourceIds_.size()) return nullptr;
  *headerSize = sizeof header;
  return &versionResources.at(resourceIds_[header[1]]);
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
  const auto* values = root == RegistryRoot::LocalMachine  ? &world.localMachine
                       : root == RegistryRoot::CurrentUser ? &world.currentUser
                                                           : &world.classesRoot;
  if (values->count(subKey) == 0) return fake::kNotFound;
  *key = world.OpenKey(values, subKey);
  return 0;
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

void ShowWindowAs(WindowHandle window, ShowState state) {
  Current().Enter(Op::ShowWindowAs, std::to_string(static_cast<int>(state)));
  auto* w = static_cast<fake::Window*>(window);
  w->shown.push_back(state);
  if (state == ShowState::Restore) w->minimised = false;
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

std::uint32_t CreateTempFile(const char* directory, const char* prefix, char* name) {
  auto& world = Current();
  if (world.Enter(Op::CreateTempFile, fake::Join(Text(directory), Text(prefix)))) return 0;
  const std::string made = world.MakeTempName(directory, prefix);
  if (made.size() + 1 > kTempNameCapacity) return 0;
  std::memcpy(name, made.c_str(), made.size() + 1);
  world.files[made] = "";
  world.tempFilesCreated.push_back(made);
  return 1;
}

bool DeleteFileNamed(const char* name) {
  auto& world = Current();
  if (world.Enter(Op::DeleteFileNamed, Text(name))) return false;
  const bool existed = world.files.erase(name) > 0;
  world.profiles.erase(name);
  return existed;
}

bool PathExists(const char* path) {
  auto& world = Current();
  if (world.Enter(Op::PathExists, Text(path))) return false;
  return world.files.count(path) > 0 || world.directories.count(path) > 0;
}

std::uint32_t GetWideTempDirectory(std::uint32_t capacity, WideChar* buffer) {
  auto& world = Current();
  if (world.Enter(Op::GetWideTempDirectory, std::to_string(capacity))) return 0;
  const std::u16string dir = world.wideTempDirectory.value_or(fake::Widen(world.tempDirectory));
  if (dir.size() + 1 > capacity) return static_cast<std::uint32_t>(dir.size() + 1);
  return fake::CopyIfFits(dir, buffer, capacity);
}

std::uint32_t GetShortPath(const WideChar* path, WideChar* buffer, std::uint32_t capacity) {
  auto& world = Current();
  if (world.Enter(Op::GetShortPath, fake::Join(Text(path), std::to_string(capacity)))) return 0;
  const auto found = world.shortPaths.find(path);
  if (found == world.shortPaths.end()) return 0;
  const std::u16string& shortForm = found->second;
  if (shortForm.size() + 1 > capacity) return static_cast<std::uint32_t>(shortForm.size() + 1);
  return fake::CopyIfFits(shortForm, buffer, capacity);
}

std::uint32_t SpellInAnsi(const WideChar* text, char* buffer, std::uint32_t capacity) {
  auto& world = Current();
  if (world.Enter(Op::SpellInAnsi, fake::Join(Text(text), std::to_string(capacity)))) return 0;
  std::string spelled;
  for (const WideChar* c = text; *c != 0; ++c) {
    if (*c > 0xFF) return 0;  // beyond the fake's code page
    spelled += static_cast<char>(*c);
  }
  if (spelled.size() >= kWidePathCapacity) return 0;
  return fake::CopyIfFits(spelled, buffer, capacity);
}

FileHandle OpenFileForWriting(const char* name) {
  auto& world = Current();
  if (world.Enter(Op::OpenFileForWriting, Text(name))) return kInvalidFile;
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

bool WriteProfileText(const char* section, const char* key, const char* value, const char* file) {
  auto& world = Current();
  if (world.Enter(Op::WriteProfileText,
                  fake::Join(Text(section), Text(key), Text(value), Text(file)))) {
    return false;
  }
  world.files.try_emplace(file, "");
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
  const std::string text = found ? *found : (fallback == nullptr ? "" : fallback);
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
  const std::string expanded = fake::Expand(text, world.environment);
  fake::CopyIfFits(expanded, buffer, capacity);
  return static_cast<std::uint32_t>(expanded.size() + 1);
}

std::uint32_t VersionResourceSize(const char* path, std::uint32_t* handle) {
  auto& world = Current();
  *handle = 0;
  if (world.Enter(Op::VersionResourceSize, Text(path))) return 0;
  if (world.versionResources.count(path) == 0) return 0;
  return static_cast<std::uint32_t>(world.SerialiseResource(path).size());
}

}  // namespace platform

namespace platform {

bool ReadVersionResource(const char* path, std::uint32_t handle, std::uint32_t size, void* block) {
  auto& world = Current();
  if (world.Enter(Op::ReadVersionResource,
                  fake::Join(Text(path), std::to_string(handle), std::to_string(size)))) {
    return false;
  }
  return world.FillBlockFor(path, size, block);
}

bool QueryVersionValue(const void* block, const char* subBlock, const void** value,
                       std::uint32_t* length) {
  auto& world = Current();
  if (world.Enter(Op::QueryVersionValue, Text(subBlock))) return false;
  std::size_t offset = 0;
  const fake::VersionResource* resource = world.ResourceOfBlock(block, &offset);
  if (resource == nullptr) {
    world.misuse.push_back("queried a block that holds no version resource");
    return false;
  }
  for (const auto& [name, v] : resource->values) {
    if (name == subBlock) {
      *value = static_cast<const char*>(block) + offset;
      *length = v.length;
      return true;
    }
    offset += v.bytes.size();
  }
  return false;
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
  if (!b->lockable) return nullptr;
  ++b->lockCount;
  static unsigned char emptyBlock;
  return b->bytes.empty() ? &emptyBlock : b->bytes.data();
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
