// vexhost doctor: texts in UTF-8, and the report as text or as JSON.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "doctor.h"

namespace doctor {
namespace {

std::wstring Widen(const std::string& text, UINT codePage) {
  const int length = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), length, &wide[0], count);
  return wide;
}

// Wide text in the code page; characters it lacks become its default character.
std::string Narrow(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int count =
      WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string text(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), length, &text[0], count, nullptr, nullptr);
  return text;
}

// A console shows wide text as it is; a pipe or a file receives the ANSI code page, as
// every other command of vexhost writes.
void Write(const std::string& utf8) {
  const std::wstring wide = Widen(utf8, CP_UTF8);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    std::fflush(stdout);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    std::fputs(Narrow(wide, CP_ACP).c_str(), stdout);
  }
}

// text as a JSON string: quotation mark, backslash and control characters escaped; the
// rest, UTF-8 already, as it is.
std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      json += Format("\\u%04x", byte);
    } else {
      json += c;
    }
  }
  return json + "\"";
}

const char* StatusText(Status status) {
  constexpr const char* kTexts[] = {"ok", "warn", "FAIL", "not checked"};  // in Status's order
  return kTexts[static_cast<int>(status)];
}

constexpr int kStatusColumn = 11;  // "not checked"
constexpr int kNameColumn = 15;

// The text form's leads of a fix and of its command, and what it says first when a fix has
// a command.
constexpr char kFixLead[] = "      fix: ";
constexpr char kCommandLead[] = "      > ";
constexpr char kCommandsNote[] =
    "doctor: the fixes' commands, after \"> \", are for a Windows command prompt (cmd.exe): paste "
    "each as it stands; in a batch file (.cmd), write each % of them twice.";

}  // namespace

void PrintText(const std::vector<Verdict>& verdicts, const std::vector<std::string>& banner) {
  std::string report;
  for (const std::string& line : banner) report += line + "\n";
  const bool commands = std::any_of(verdicts.begin(), verdicts.end(),
                                    [](const Verdict& v) { return !CommandOf(v.actions).empty(); });
  if (commands) report += Format("%s\n", kCommandsNote);
  int counts[4] = {};
  for (const Verdict& v : verdicts) {
    report += Format("%-*s %-*s %s\n", kStatusColumn, StatusText(v.status), kNameColumn, v.check,
                     v.found.c_str());
    if (v.status != Status::Ok) report += Format("%s%s\n", kFixLead, v.fix.c_str());
    const std::string command = CommandOf(v.actions);
    if (v.status != Status::Ok && !command.empty()) {
      report += Format("%s%s\n", kCommandLead, command.c_str());
    }
    ++counts[static_cast<int>(v.status)];
  }
  report +=
      Format("doctor: %u checks, %d ok, %d FAIL, %d warn, %d not checked\n",
             static_cast<unsigned>(verdicts.size()), counts[0], counts[2], counts[1], counts[3]);
  Write(report);
}

std::string Json(const std::vector<Verdict>& verdicts) {
  std::string json = "[\n";
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    const Verdict& v = verdicts[i];
    const std::string command = v.status != Status::Ok ? CommandOf(v.actions) : std::string();
    json += Format(
        "  {\"check\": %s, \"status\": %s, \"found\": %s, \"fix\": %s, \"command\": %s}%s\n",
        JsonString(v.check).c_str(), JsonString(StatusText(v.status)).c_str(),
        JsonString(v.found).c_str(), JsonString(v.fix).c_str(),
        command.empty() ? "null" : JsonString(command).c_str(), i + 1 < verdicts.size() ? "," : "");
  }
  return json + "]";
}

std::string Json(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (const std::string& text : texts) json += (json.size() > 1 ? ", " : "") + JsonString(text);
  return json + "]";
}

void WriteJson(const std::string& json) {
  // UTF-8 whatever the console or the code page: written as bytes.
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
}

std::string Format(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, arguments);
  va_end(arguments);
  return text;
}

std::string FromAnsi(const std::string& text) { return Narrow(Widen(text, CP_ACP), CP_UTF8); }

std::string FromWide(const char16_t* text) {
  static_assert(sizeof(char16_t) == sizeof(wchar_t), "Windows' wide characters are UTF-16");
  return Narrow(reinterpret_cast<const wchar_t*>(text), CP_UTF8);
}

std::string ErrorText(DWORD error, const std::string& subject) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  const std::string raw = length > 0 ? FromAnsi(std::string(text, length)) : std::string();
  if (text != nullptr) LocalFree(text);
  // The inserts stay in the text as "%1" ... "%99": what they stand for is the subject.
  std::string message;
  for (std::size_t at = 0; at < raw.size(); ++at) {
    if (raw[at] == '%' && at + 1 < raw.size() && raw[at + 1] >= '1' && raw[at + 1] <= '9') {
      message += subject.empty() ? std::string("it") : subject;
      while (at + 1 < raw.size() && raw[at + 1] >= '0' && raw[at + 1] <= '9') ++at;
    } else {
      message += raw[at];
    }
  }
  message.erase(message.find_last_not_of("\r\n .") + 1);
  return message.empty() ? Format("error %lu", error)
                         : Format("error %lu, %s", error, message.c_str());
}

}  // namespace doctor
