// vexhost doctor: the commands its fixes give, for a Windows command prompt (cmd.exe), which
// runs them as typed: it expands %VARIABLE% references of its environment before the program
// sees them, inside quotation marks as outside, and treats & | < > ( ) ^ as its own outside
// quotation marks.
#include <cstring>

#include "doctor.h"

namespace doctor {
namespace {

// The characters that cmd takes as its own outside quotation marks.
constexpr char kPromptSpecials[] = "&|<>()^";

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

}  // namespace

// The rules of CommandLineToArgvW and the C runtime: backslashes are literal unless they
// precede a quotation mark, where each one is doubled and the mark escaped.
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

std::string RegAddCommand(const char* classes, const std::string& commandLine, bool expandable,
                          bool view32) {
  return "reg add " + PromptArgument(std::string(classes) + "\\" + application::kRegistrationKey) +
         " /ve" + (expandable ? " /t REG_EXPAND_SZ" : "") + " /d " +
         PromptArgument(FromAnsi(commandLine.c_str())) + " /f" + (view32 ? " /reg:32" : "");
}

}  // namespace doctor
