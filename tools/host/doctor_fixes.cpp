// vexhost doctor: the fixes' actions, as commands for a Windows command prompt (cmd.exe) and
// applied by --fix through the registry and file API. The prompt runs a command as typed:
// it expands %VARIABLE% references of its environment before the program sees them, inside
// quotation marks as outside, and treats & | < > ( ) ^ as its own outside quotation marks; a
// batch file also takes %1 for its own first argument, so there each % is written twice.
#include <cstring>

#include "doctor.h"

namespace doctor {
namespace {

// The characters that cmd takes as its own outside quotation marks.
constexpr char kPromptSpecials[] = "&|<>()^";
// The user's environment, as a new sign-in gives it to the programs it starts.
constexpr char kUserEnvironment[] = "HKCU\\Environment";

// Whether text[at] opens a %VARIABLE% reference: a name up to the next '%' that does not
// begin with a digit (the shell's "%1" is no variable) and holds no quotation mark.
std::size_t ReferenceEnd(const std::string& text, std::size_t at) {
  if (text[at] != '%' || at + 1 >= text.size()) return std::string::npos;
  const std::size_t close = text.find('%', at + 1);
  if (close == std::string::npos || close == at + 1) return std::string::npos;
  if (text[at + 1] >= '0' && text[at + 1] <= '9') return std::string::npos;
  if (text.find('"', at + 1) < close) return std::string::npos;
  return close;
}

// text as one argument of a Windows command line, by the rules of CommandLineToArgvW and the
// C runtime: backslashes are literal unless they precede a quotation mark, where each one is
// doubled and the mark escaped.
std::string CommandLineArgument(const std::string& text) {
  std::string argument = "\"";
  std::size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    argument.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    argument += c;
  }
  argument.append(2 * backslashes, '\\');  // before the closing mark
  return argument + "\"";
}

std::string Command(const Action& a) {
  switch (a.kind) {
    case Action::Kind::Register:
      return "reg add " + PromptArgument(a.name + "\\" + application::kRegistrationKey) + " /ve" +
             (a.expandable ? " /t REG_EXPAND_SZ" : "") + " /d " +
             PromptArgument(FromAnsi(a.value)) + " /f" + (a.view32 ? " /reg:32" : "");
    case Action::Kind::SetVariable:
      return "reg add " + PromptArgument(kUserEnvironment) + " /v " + a.name + " /d " +
             PromptArgument(FromAnsi(a.value)) + " /f";
    case Action::Kind::MakeFolder:
      // cmd's mkdir makes the folders above it too.
      return "mkdir \"" + FromAnsi(a.value) + "\"";
    case Action::Kind::EndProcess:
      return Format("taskkill /PID %lu%s", a.process, a.force ? " /F" : "");
  }
  return std::string();
}

LONG SetValue(HKEY root, const std::string& subKey, const char* name, const std::string& value,
              DWORD type, REGSAM view) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size()) + 1);
  RegCloseKey(key);
  return status;
}

std::string Register(const Action& a, bool* done) {
  const DWORD type = a.expandable ? REG_EXPAND_SZ : REG_SZ;
  const REGSAM view = a.view32 ? KEY_WOW64_32KEY : 0;
  const std::string subKey = application::kClassesSubKey;
  const bool machine = a.name == kMachineClasses;
  LONG status = SetValue(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, subKey, nullptr, a.value,
                         type, view);
  std::string where = a.name;
  // Without the rights for the machine's classes, the user's serve this user alone.
  if (machine && status == ERROR_ACCESS_DENIED) {
    where = kUserClasses;
    status = SetValue(HKEY_CURRENT_USER, subKey, nullptr, a.value, type, view);
  }
  *done = status == ERROR_SUCCESS;
  const std::string what = "'" + FromAnsi(a.value) + "' registered in " + where;
  return *done ? what : what + ": not done, " + ErrorText(static_cast<DWORD>(status));
}

std::string SetVariable(const Action& a, bool* done) {
  const LONG status =
      SetValue(HKEY_CURRENT_USER, "Environment", a.name.c_str(), a.value, REG_SZ, 0);
  *done = status == ERROR_SUCCESS;
  const std::string what = "the user's " + a.name + " set to '" + FromAnsi(a.value) + "'";
  if (!*done) return what + ": not done, " + ErrorText(static_cast<DWORD>(status));
  // This run's own environment too, so that the second verdict sees what a new sign-in
  // gives; the programs already running keep theirs.
  SetEnvironmentVariableA(a.name.c_str(), a.value.c_str());
  DWORD_PTR result = 0;
  SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                      SMTO_ABORTIFHUNG, 1000, &result);
  return what + " (the programs started after the user signs in again take it)";
}

std::string MakeFolder(const Action& a, bool* done) {
  // Each folder above it first; the last one's error is the answer.
  DWORD error = ERROR_SUCCESS;
  for (std::size_t at = a.value.find('\\', 3);; at = a.value.find('\\', at + 1)) {
    const BOOL made = CreateDirectoryA(a.value.substr(0, at).c_str(), nullptr);
    error = made ? ERROR_SUCCESS : GetLastError();
    if (at == std::string::npos) break;
  }
  *done = error == ERROR_SUCCESS || error == ERROR_ALREADY_EXISTS;
  const std::string what = "the folder '" + FromAnsi(a.value) + "' made";
  return *done ? what : what + ": not done, " + ErrorText(error);
}

}  // namespace

std::string PromptArgument(const std::string& text) {
  // As the program's C runtime is to read it: the texts between references quoted, and
  // each reference outside quotation marks, its name quoted: %"NAME"%.
  std::string runtime;
  std::string literal;
  const auto endLiteral = [&] {
    if (!literal.empty()) runtime += CommandLineArgument(literal);
    literal.clear();
  };
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t close = ReferenceEnd(text, at);
    if (close == std::string::npos) {
      literal += text[at++];
      continue;
    }
    endLiteral();
    runtime += "%\"" + text.substr(at + 1, close - at - 1) + "\"%";
    at = close + 1;
  }
  endLiteral();
  if (runtime.empty()) runtime = "\"\"";

  // As typed: cmd's special characters escaped where cmd sees no quotation mark open (it
  // counts every mark, escaped for the runtime or not).
  std::string typed;
  bool quoted = false;
  for (const char c : runtime) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && std::strchr(kPromptSpecials, c) != nullptr) {
      typed += '^';
    }
    typed += c;
  }
  return typed;
}

std::string CommandOf(const Actions& actions) {
  std::string line;
  for (const Action& action : actions) {
    if (!line.empty()) line += " & ";
    line += Command(action);
  }
  return line;
}

std::string Apply(const Action& action, bool* done) {
  switch (action.kind) {
    case Action::Kind::Register:
      return Register(action, done);
    case Action::Kind::SetVariable:
      return SetVariable(action, done);
    case Action::Kind::MakeFolder:
      return MakeFolder(action, done);
    case Action::Kind::EndProcess:
      break;
  }
  *done = false;
  return "not done: --fix changes only the registry and files; end the process yourself: " +
         Command(action);
}

}  // namespace doctor
