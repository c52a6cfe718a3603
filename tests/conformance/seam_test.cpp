// Runs the table's rows through platform.h on this side (Windows under Wine, or the fake)
// and compares each answer with Windows'.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "row_world.h"
#include "rows.h"

namespace conformance {

// ---- Rows and their calls ------------------------------------------------------------------

Step QueryValue(platform::RegistryRoot root, std::string subKey, std::uint32_t capacity) {
  Step step(Call::QueryValue);
  step.root = root;
  step.text = std::move(subKey);
  step.capacity = capacity;
  return step;
}

Step CreateTemp(std::string directory, std::string prefix) {
  Step step(Call::CreateTemp);
  step.text = std::move(directory);
  step.prefix = std::move(prefix);
  return step;
}

namespace {

// A call of one text, and of one count.
Step TextStep(Call call, std::string text) {
  Step step(call);
  step.text = std::move(text);
  return step;
}

Step CountStep(Call call, std::uint32_t count) {
  Step step(call);
  step.capacity = count;
  return step;
}

}  // namespace

Step Delete(std::string path) { return TextStep(Call::Delete, std::move(path)); }

Step Exists(std::string path) { return TextStep(Call::Exists, std::move(path)); }

namespace {

Step WideStep(Call call, std::u16string wide, std::uint32_t capacity) {
  Step step(call);
  step.wide = std::move(wide);
  step.capacity = capacity;
  return step;
}

Step ProfileStep(Call call, std::string file, std::string section, std::string key,
                 std::optional<std::string> value) {
  Step step(call);
  step.text = std::move(file);
  step.section = std::move(section);
  step.key = std::move(key);
  step.value = std::move(value);
  return step;
}

}  // namespace

Step ShortPath(std::u16string path, std::uint32_t capacity) {
  return WideStep(Call::ShortPath, std::move(path), capacity);
}

Step Spell(std::u16string text, std::uint32_t capacity) {
  return WideStep(Call::Spell, std::move(text), capacity);
}

Step WriteFile(std::string path, std::vector<std::string> chunks) {
  Step step(Call::WriteFile);
  step.text = std::move(path);
  step.chunks = std::move(chunks);
  return step;
}

Step ReadFileAt(std::string path, std::vector<std::pair<std::uint32_t, std::uint32_t>> reads) {
  Step step(Call::ReadFileAt);
  step.text = std::move(path);
  step.reads = std::move(reads);
  return step;
}

Step WriteProfile(std::string file, std::string section, std::string key,
                  std::optional<std::string> value) {
  return ProfileStep(Call::WriteProfile, std::move(file), std::move(section), std::move(key),
                     std::move(value));
}

Step ReadProfile(std::string file, std::string section, std::string key,
                 std::optional<std::string> fallback, std::uint32_t capacity) {
  Step step = ProfileStep(Call::ReadProfile, std::move(file), std::move(section), std::move(key),
                          std::move(fallback));
  step.capacity = capacity;
  return step;
}

Step Expand(std::string text, std::uint32_t capacity) {
  Step step(Call::Expand);
  step.text = std::move(text);
  step.capacity = capacity;
  return step;
}

Step QueryValueWide(platform::RegistryRoot root, std::string subKey, std::uint32_t capacity) {
  Step step = QueryValue(root, std::move(subKey), capacity);
  step.call = Call::QueryValueWide;
  return step;
}

Step ExpandWide(std::u16string text, std::uint32_t capacity) {
  return WideStep(Call::ExpandWide, std::move(text), capacity);
}

Step Answers(std::uint32_t milliseconds) {
  Step step(Call::Answers);
  step.capacity = milliseconds;
  return step;
}

Step ShowWithoutWaiting(platform::ShowState show, bool minimised, std::uint32_t milliseconds) {
  Step step(Call::ShowWithoutWaiting);
  step.show = show;
  step.minimised = minimised;
  step.capacity = milliseconds;
  return step;
}

Row& Row::WindowOnThread(bool answers, bool minimised) {
  window = WindowState{answers, minimised};
  return *this;
}

Step Languages() { return Step(Call::Languages); }

Step ConvertAnsi(std::u16string text, std::uint32_t units, std::uint32_t capacity) {
  Step step = WideStep(Call::ConvertAnsi, std::move(text), capacity);
  step.reads = {{units, 0}};
  return step;
}

Step TempDirectory(std::uint32_t capacity) { return CountStep(Call::TempDirectory, capacity); }

Step WideTempDirectory(std::uint32_t capacity) {
  return CountStep(Call::WideTempDirectory, capacity);
}

Step FindClassWindow(std::string className) {
  return TextStep(Call::FindWindow, std::move(className));
}

Step MinimisedWindow(std::string className) {
  return TextStep(Call::IsMinimised, std::move(className));
}

Step OpenInShell(std::string file, std::string parameters, std::string directory,
                 platform::ShowState show) {
  Step step(Call::ShellOpen);
  step.text = std::move(file);
  step.parameters = std::move(parameters);
  step.prefix = std::move(directory);
  step.show = show;
  return step;
}

Step InformationBox(std::string text, std::string caption) {
  Step step(Call::InformationBox);
  step.text = std::move(text);
  step.caption = std::move(caption);
  return step;
}

Step ClipboardBlock(std::string format) {
  return TextStep(Call::ClipboardBlock, std::move(format));
}

Step Allocate(std::size_t size) {
  Step step(Call::Allocate);
  step.size = size;
  return step;
}

Step Pause(std::uint32_t milliseconds) { return CountStep(Call::Pause, milliseconds); }

Row& Row::CodePage(unsigned page) {
  codePage = page;
  return *this;
}

Row& Row::Value(std::string key, std::uint32_t type, std::string bytes) {
  value = StoredValue{std::move(key), true, type, std::move(bytes)};
  return *this;
}

Row& Row::Key(std::string key) {
  value = StoredValue{std::move(key), false, 0, ""};
  return *this;
}

Row& Row::File(std::string path, std::string bytes) {
  files.emplace_back(std::move(path), std::move(bytes));
  return *this;
}

Row& Row::Line(std::string file, std::string section, std::string key, std::string text) {
  lines.push_back({std::move(file), std::move(section), std::move(key), std::move(text)});
  return *this;
}

Row& Row::Variable(std::string variable, std::string text) {
  environment.emplace_back(std::move(variable), std::move(text));
  return *this;
}

Row& Row::TempIn(std::string directory) {
  tempDirectory = std::move(directory);
  return *this;
}

Row& Row::ThreadLanguage(std::uint16_t language) {
  threadLanguage = language;
  return *this;
}

Row& Row::WideTempIn(std::u16string directory) {
  wideTempDirectory = std::move(directory);
  return *this;
}

Row& Row::Window(std::string className, bool minimised) {
  windows.emplace_back(std::move(className), minimised);
  return *this;
}

Row& Row::Clipboard(std::string format, std::string bytes) {
  clipboard.emplace_back(std::move(format), std::move(bytes));
  return *this;
}

Row& Row::Program(std::string path) {
  programs.push_back(std::move(path));
  return *this;
}

Row& Row::Calls(std::vector<Step> calls, std::string windowsAnswer) {
  steps = std::move(calls);
  answer = std::move(windowsAnswer);
  return *this;
}

Row& Row::UnderWine(std::string answerOfWine, std::string fault) {
  wineAnswer = std::move(answerOfWine);
  wineFault = std::move(fault);
  return *this;
}

namespace {

constexpr char kDirectoryMark[] = "<dir>";

template <class Char>
std::basic_string<Char> ReplaceAll(std::basic_string<Char> text,
                                   const std::basic_string<Char>& from,
                                   const std::basic_string<Char>& to) {
  for (std::size_t at = text.find(from); at != text.npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::u16string WidenAscii(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::string InFolder(const std::string& text) {
  return ReplaceAll(text, std::string(kDirectoryMark), std::string(kFolder));
}

std::u16string InFolder(const std::u16string& text) {
  return ReplaceAll(text, WidenAscii(kDirectoryMark), WidenAscii(kFolder));
}

std::string OutOfFolder(const std::string& text) {
  return ReplaceAll(text, std::string(kFolder), std::string(kDirectoryMark));
}

namespace {

// ---- Answers -------------------------------------------------------------------------------

// Bytes in quotes: printable ASCII as it is, a zero as \0, any other byte as \xNN.
std::string Quoted(const char* bytes, std::size_t count) {
  std::string out = "\"";
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0) {
      out += "\\0";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out + "\"";
}

std::string Quoted(const std::string& text) { return Quoted(text.data(), text.size()); }

// A wide text in quotes: ASCII as it is, any other code unit as \u{XXXX}.
std::string Quoted(const platform::WideChar* text) {
  std::string out = "\"";
  for (; *text != 0; ++text) {
    if (*text >= 0x20 && *text < 0x7F) {
      out += static_cast<char>(*text);
    } else {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\u{%04X}", static_cast<unsigned>(*text));
      out += escaped;
    }
  }
  return out + "\"";
}

// Count code units in quotes, as Quoted writes a wide text, and a zero as \0.
std::string QuotedUnits(const platform::WideChar* units, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const platform::WideChar unit[2] = {units[i], 0};
    const std::string one = Quoted(unit);
    out += units[i] == 0 ? "\\0" : one.substr(1, one.size() - 2);
  }
  return "\"" + out + "\"";
}

// The text in buffer up to its terminator, or "unterminated".
std::string TerminatedText(const char* buffer, std::size_t capacity) {
  const void* end = std::memchr(buffer, '\0', capacity);
  if (end == nullptr) return "unterminated";
  return Quoted(buffer, static_cast<std::size_t>(static_cast<const char*>(end) - buffer));
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The unique number of a temporary file's name: the one to four hexadecimal digits between
// the prefix and ".tmp", and where they start; nothing when the name has no such number.
std::optional<std::pair<std::uint32_t, std::size_t>> UniqueNumber(const std::string& name,
                                                                  const std::string& prefix) {
  const std::size_t slash = name.rfind('\\');
  const std::size_t start = (slash == std::string::npos ? 0 : slash + 1) + prefix.size();
  const std::size_t dot = name.rfind(".tmp");
  if (dot == std::string::npos || dot + 4 != name.size() || dot <= start || dot - start > 4 ||
      name.compare(start - prefix.size(), prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  for (std::size_t i = start; i < dot; ++i) {
    if (!IsHexDigit(name[i])) return std::nullopt;
  }
  return std::make_pair(
      static_cast<std::uint32_t>(std::stoul(name.substr(start, dot - start), nullptr, 16)), start);
}

// A buffer filled with a pattern, so that bytes left alone show.
constexpr char kPoison = '#';
constexpr std::uint32_t kWideCapacity = 600;

class StepRunner {
 public:
  explicit StepRunner(RowWorld& world) : world_(world) {}

  std::string Run(const Step& step) {
    switch (step.call) {
      case Call::QueryValue:
        return QueryValue(step);
      case Call::TempDirectory:
        return TempDirectory(step.capacity);
      case Call::CreateTemp:
        return CreateTemp(InFolder(step.text), step.prefix);
      case Call::Delete:
        return Delete(InFolder(step.text));
      case Call::Exists:
        return std::to_string(platform::PathExists(InFolder(step.text).c_str()));
      case Call::ShortPath:
        return ShortPath(InFolder(step.wide), step.capacity);
      case Call::Spell:
        return Spell(step.wide, step.capacity);
      case Call::WriteFile:
        return WriteFile(InFolder(step.text), step.chunks);
      case Call::ReadFileAt:
        return ReadFile(InFolder(step.text), step.reads);
      case Call::WriteProfile:
        return std::to_string(platform::WriteProfileText(step.section.c_str(), step.key.c_str(),
                                                         step.value ? step.value->c_str() : nullptr,
                                                         InFolder(step.text).c_str()));
      case Call::ReadProfile:
        return ReadProfile(step);
      case Call::Expand:
        return Expand(InFolder(step.text), step.capacity);
      case Call::QueryValueWide:
        return QueryValueWide(step);
      case Call::ExpandWide:
        return ExpandWide(step.wide, step.capacity);
      case Call::Answers:
        return Answers(step.capacity);
      case Call::ShowWithoutWaiting:
        return ShowWithoutWaiting(step);
      case Call::Languages:
        return Languages();
      case Call::ConvertAnsi:
        return ConvertAnsi(step.wide, step.reads.at(0).first, step.capacity);
      case Call::WideTempDirectory:
        return WideTempDirectory(step.capacity);
      case Call::FindWindow:
        return platform::FindTopLevelWindow(step.text.c_str()) != nullptr ? "window" : "none";
      case Call::IsMinimised:
        return IsMinimised(step.text);
      case Call::ShellOpen:
        return ShellOpen(step);
      case Call::InformationBox:
        return InformationBox(step.text, step.caption);
      case Call::ClipboardBlock:
        return ClipboardBlock(step.text);
      case Call::Allocate:
        return Allocate(step.size);
      case Call::Pause:
        platform::Pause(step.capacity);
        return "paused";
    }
    return "unknown call";
  }

 private:
  std::string QueryValue(const Step& step) {
    platform::RegistryKey key = nullptr;
    const long opened =
        platform::OpenRegistryKey(step.root, step.text.c_str(), platform::kKeyRead, &key);
    if (opened != 0) return "open " + std::to_string(opened);
    std::vector<char> buffer(step.capacity + 1, kPoison);
    std::uint32_t size = step.capacity;
    platform::ValueType type = platform::ValueType::Other;
    const long read = platform::QueryDefaultValue(key, buffer.data(), &size, &type);
    platform::CloseRegistryKey(key);
    std::string out = std::to_string(read) + " size " + std::to_string(size) + " " +
                      (type == platform::ValueType::Text             ? "text"
                       : type == platform::ValueType::ExpandableText ? "expandable"
                                                                     : "other");
    if (read == 0) out += " " + Quoted(buffer.data(), std::min(size, step.capacity));
    return out;
  }

  std::string TempDirectory(std::uint32_t capacity) {
    std::vector<char> buffer(capacity + 1, kPoison);
    const std::uint32_t result = platform::GetTempDirectory(capacity, buffer.data());
    std::string out = std::to_string(result);
    if (result < capacity) out += " " + OutOfFolder(TerminatedText(buffer.data(), capacity));
    return out;
  }

  std::string CreateTemp(const std::string& directory, const std::string& prefix) {
    char name[platform::kTempNameCapacity];
    std::memset(name, kPoison, sizeof name);
    std::uint32_t error = 0;
    const std::uint32_t result =
        platform::CreateTempFile(directory.c_str(), prefix.c_str(), name, &error);
    if (result == 0) return "0 error " + std::to_string(error);
    if (std::memchr(name, '\0', sizeof name) == nullptr) {
      return std::to_string(result) + " unterminated";
    }
    std::string made = name;
    const auto unique = UniqueNumber(made, prefix.substr(0, 3));
    std::string out = unique && unique->first == result ? "<hex>" : std::to_string(result);
    const std::optional<std::string> bytes = world_.FileBytes(made);
    if (unique) made = made.substr(0, unique->second) + "<hex>" + made.substr(made.size() - 4);
    out += " " + OutOfFolder(Quoted(made));
    return out + (bytes ? " " + Quoted(*bytes) : " missing");
  }

  // "1" when deleted, else "0 error <code>".
  static std::string Delete(const std::string& path) {
    std::uint32_t error = 0;
    if (platform::DeleteFileNamed(path.c_str(), &error)) return "1";
    return "0 error " + std::to_string(error);
  }

  std::string ShortPath(const std::u16string& path, std::uint32_t capacity) {
    std::vector<platform::WideChar> buffer(kWideCapacity, u'#');
    const std::uint32_t result = platform::GetShortPath(path.c_str(), buffer.data(), capacity);
    std::string out = std::to_string(result);
    if (result < capacity && result > 0) {
      buffer[kWideCapacity - 1] = 0;
      out += " " + OutOfFolder(Quoted(buffer.data()));
    }
    return out;
  }

  static std::string Languages() {
    constexpr unsigned kPrimaryLanguage = 0x3FF;
    const platform::Languages languages = platform::GetLanguages();
    char thread[8];
    std::snprintf(thread, sizeof thread, "%04x", static_cast<unsigned>(languages.thread));
    const auto set = [](std::uint16_t language) {
      return (language & kPrimaryLanguage) != 0 ? "set" : "unset";
    };
    return std::string(thread) + " user " + set(languages.user) + " system " +
           set(languages.system);
  }

  static std::string ConvertAnsi(const std::u16string& text, std::uint32_t units,
                                 std::uint32_t capacity) {
    std::vector<char> buffer(capacity + 1, kPoison);
    const std::uint32_t result =
        platform::ConvertToAnsi(text.data(), units, buffer.data(), capacity);
    std::string out = std::to_string(result);
    if (result != 0) out += " " + Quoted(buffer.data(), std::min(result, capacity));
    return out;
  }

  std::string Spell(const std::u16string& text, std::uint32_t capacity) {
    std::vector<char> buffer(capacity + 1, kPoison);
    const std::uint32_t result = platform::SpellInAnsi(text.c_str(), buffer.data(), capacity);
    std::string out = std::to_string(result);
    if (result != 0) out += " " + Quoted(buffer.data(), std::min(result, capacity));
    return out;
  }

  std::string WriteFile(const std::string& path, const std::vector<std::string>& chunks) {
    const platform::FileHandle file = platform::OpenFileForWriting(path.c_str());
    if (file == platform::kInvalidFile) return "not opened";
    std::string out = "opened";
    for (const std::string& chunk : chunks) {
      std::uint32_t written = 0xDEAD;
      const bool ok = platform::WriteToFile(file, chunk.data(),
                                            static_cast<std::uint32_t>(chunk.size()), &written);
      out += "; " + std::to_string(ok) + " " + std::to_string(written);
    }
    out += "; closed " + std::to_string(platform::CloseFile(file));
    const std::optional<std::string> bytes = world_.FileBytes(path);
    return out + "; " + (bytes ? Quoted(*bytes) : "missing");
  }

  std::string ReadFile(const std::string& path,
                       const std::vector<std::pair<std::uint32_t, std::uint32_t>>& reads) {
    const platform::FileHandle file = platform::OpenFileForReading(path.c_str());
    if (file == platform::kInvalidFile) return "not opened";
    std::string out = "opened";
    for (const auto& [offset, count] : reads) {
      std::vector<char> buffer(count + 1, kPoison);
      std::uint32_t read = 0xDEAD;
      const bool ok = platform::ReadFromFile(file, offset, buffer.data(), count, &read);
      out += "; " + std::to_string(ok) + " " + std::to_string(read) + " " +
             Quoted(buffer.data(), std::min(read, count));
    }
    return out + "; closed " + std::to_string(platform::CloseFile(file));
  }

  std::string ReadProfile(const Step& step) {
    std::vector<char> buffer(step.capacity + 1, kPoison);
    const std::uint32_t result = platform::ReadProfileText(
        step.section.c_str(), step.key.c_str(), step.value ? step.value->c_str() : nullptr,
        buffer.data(), step.capacity, InFolder(step.text).c_str());
    return std::to_string(result) + " " + TerminatedText(buffer.data(), step.capacity);
  }

  std::string Expand(const std::string& text, std::uint32_t capacity) {
    std::vector<char> buffer(capacity + 1, kPoison);
    const std::uint32_t result =
        platform::ExpandEnvironmentText(text.c_str(), buffer.data(), capacity);
    std::string out = std::to_string(result);
    if (result != 0 && result <= capacity) {
      out += " " + OutOfFolder(TerminatedText(buffer.data(), capacity));
    }
    return out;
  }

  std::string QueryValueWide(const Step& step) {
    platform::RegistryKey key = nullptr;
    const long opened =
        platform::OpenRegistryKey(step.root, step.text.c_str(), platform::kKeyRead, &key);
    if (opened != 0) return "open " + std::to_string(opened);
    std::vector<platform::WideChar> buffer(step.capacity / 2 + 1, u'#');
    std::uint32_t size = step.capacity;
    platform::ValueType type = platform::ValueType::Other;
    const long read = platform::QueryDefaultValueWide(key, buffer.data(), &size, &type);
    platform::CloseRegistryKey(key);
    std::string out = std::to_string(read) + " size " + std::to_string(size) + " " +
                      (type == platform::ValueType::Text             ? "text"
                       : type == platform::ValueType::ExpandableText ? "expandable"
                                                                     : "other");
    if (read != 0) return out;
    const std::uint32_t bytes = std::min(size, step.capacity);
    if (type == platform::ValueType::Other) {
      return out + " " + Quoted(reinterpret_cast<const char*>(buffer.data()), bytes);
    }
    return out + " " + QuotedUnits(buffer.data(), bytes / 2);
  }

  std::string ExpandWide(const std::u16string& text, std::uint32_t capacity) {
    std::vector<platform::WideChar> buffer(capacity + 1, u'#');
    const std::uint32_t result =
        platform::ExpandWideEnvironmentText(text.c_str(), buffer.data(), capacity);
    std::string out = std::to_string(result);
    if (result != 0 && result <= capacity) {
      buffer[capacity] = 0;
      out += " " + OutOfFolder(Quoted(buffer.data()));
    }
    return out;
  }

  std::string WideTempDirectory(std::uint32_t capacity) {
    std::vector<platform::WideChar> buffer(kWideCapacity, u'#');
    const std::uint32_t result = platform::GetWideTempDirectory(capacity, buffer.data());
    std::string out = std::to_string(result);
    if (result < capacity && result > 0) {
      buffer[kWideCapacity - 1] = 0;
      out += " " + OutOfFolder(Quoted(buffer.data()));
    }
    return out;
  }

  std::string Answers(std::uint32_t milliseconds) {
    const platform::WindowHandle window = platform::FindTopLevelWindow(kWindowClass);
    if (window == nullptr) return "no window";
    return std::to_string(platform::WindowAnswers(window, milliseconds));
  }

  std::string ShowWithoutWaiting(const Step& step) {
    const platform::WindowHandle window = platform::FindTopLevelWindow(kWindowClass);
    if (window == nullptr) return "no window";
    platform::ShowWindowWithoutWaiting(window, step.show);
    // The window's thread takes the show state when it comes to it: a moment later, or never.
    constexpr std::uint32_t kPollMilliseconds = 10;
    for (std::uint32_t waited = 0;
         platform::IsMinimised(window) != step.minimised && waited < step.capacity;
         waited += kPollMilliseconds) {
      platform::Pause(kPollMilliseconds);
    }
    return "minimised " + std::to_string(platform::IsMinimised(window));
  }

  static std::string IsMinimised(const std::string& className) {
    const platform::WindowHandle window = platform::FindTopLevelWindow(className.c_str());
    if (window == nullptr) return "none";
    return std::to_string(platform::IsMinimised(window));
  }

  static std::string ShellOpen(const Step& step) {
    const std::intptr_t result =
        platform::ShellOpen(InFolder(step.text).c_str(), step.parameters.c_str(),
                            InFolder(step.prefix).c_str(), step.show);
    return result > 32 ? "started" : std::to_string(result);
  }

  std::string InformationBox(const std::string& text, const std::string& caption) {
    world_.WatchForBox(caption);
    platform::ShowInformationBox(text.c_str(), caption.c_str());
    return "returned; " + world_.BoxShown();
  }

  std::string ClipboardBlock(const std::string& format) {
    const platform::MemoryHandle block =
        platform::GetClipboardBlock(world_.ClipboardFormat(format));
    if (block == nullptr) return "no block";
    std::string out = "block";
    const void* data = platform::LockMemory(block);
    if (data == nullptr) return out + "; not locked";
    const std::size_t size = platform::MemorySize(block);
    out += "; size " + std::to_string(size) + " " + Quoted(static_cast<const char*>(data), size);
    platform::UnlockMemory(block);
    return out + "; unlocked";
  }

  static std::string Allocate(std::size_t size) {
    void* block = platform::AllocateMemory(size);
    if (block == nullptr) return "none";
    // Every byte of it is the caller's to write and read back.
    auto* bytes = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i);
    bool same = true;
    for (std::size_t i = 0; i < size; ++i) same = same && bytes[i] == static_cast<unsigned char>(i);
    platform::ReleaseMemory(block);
    return same ? "block; released" : "block, not as written; released";
  }

  RowWorld& world_;
};

std::vector<Row> RowsOfThisSide() {
  std::vector<Row> rows;
  for (const Row& row : Rows()) {
    if (RowWorld::RunsCodePage(row.codePage)) rows.push_back(row);
  }
  return rows;
}

class Seam : public testing::TestWithParam<Row> {};

}  // namespace

// A row as GoogleTest names it in messages.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

namespace {

TEST_P(Seam, AnswersAsWindows) {
  const Row& row = GetParam();
  std::string answer;
  {
    RowWorld world(row);
    StepRunner runner(world);
    for (const Step& step : row.steps) {
      answer += (answer.empty() ? "" : "; ") + runner.Run(step);
    }
  }
  const bool wineDeparts = RowWorld::IsWine() && !row.wineAnswer.empty();
  EXPECT_EQ(answer, wineDeparts ? row.wineAnswer : row.answer)
      << RowWorld::Side() << ", row " << row.name
      << (wineDeparts ? " (Wine's known departure: " + row.wineFault + ")" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, Seam, testing::ValuesIn(RowsOfThisSide()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace conformance
