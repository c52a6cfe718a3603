// Stand-in for the Vexilon application.
//
// Without arguments it behaves like the application's interactive start: it
// opens a top-level window of class "VexilonMain" and runs until that window
// is closed. With one argument, a transmission file's name in double quotes,
// it carries out the command in that file the way the application answers
// VexilonDll, then exits without showing a window. Environment variables make
// it answer in the odd ways the tests need; see usageText below.

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace {

#define STANDIN_STR2(x) #x
#define STANDIN_STR(x) STANDIN_STR2(x)

#ifdef STANDIN_FILE_VERSION
const char versionText[] = "FileVersion " STANDIN_STR(STANDIN_FILE_VERSION);
#else
const char versionText[] = "no version resource";
#endif

const char transmissionSection[] = "Vexilon Transmission File";

// Exit codes other than 0.
const int exitNoWindow = 1;
const int exitBadArguments = 2;
const int exitNoTransmissionFile = 3;
const int exitCannotAnswer = 4;

const char usageText[] =
    "Usage:\r\n"
    "  vexilon-standin                 open the main window (class \"VexilonMain\")\r\n"
    "                                  and run until it is closed; exit code 0\r\n"
    "  vexilon-standin \"<file>\"        carry out the command in the transmission\r\n"
    "                                  file <file> (full name, in double quotes)\r\n"
    "  vexilon-standin --help | /?     print this text\r\n"
    "\r\n"
    "Transmission file, section [Vexilon Transmission File]:\r\n"
    "  read:  Command, File In, Drawing Scale, Text Size\r\n"
    "  write: File Out, Error Message, then Transmission Complete=Yes\r\n"
    "  Command=TranslateToISF writes <File In with extension .isf>, a short text\r\n"
    "  file naming the source, its size, the drawing scale and the text size;\r\n"
    "  it does not translate the sign. Any other command is answered with\r\n"
    "  \"Unknown command <cmd>.\"\r\n"
    "\r\n"
    "Environment:\r\n"
    "  VEXILON_STANDIN_ANSWER      how a transmission is answered:\r\n"
    "      normal      (default) as above\r\n"
    "      never       write nothing into the transmission file, just exit\r\n"
    "      incomplete  write File Out and Error Message, never Transmission Complete\r\n"
    "      no-message  write File Out and Transmission Complete, no Error Message key\r\n"
    "      lower-yes   as normal, but Transmission Complete=yes\r\n"
    "      (any other value counts as normal)\r\n"
    "  VEXILON_STANDIN_MESSAGE     when set, written as Error Message instead of\r\n"
    "                              the stand-in's own message\r\n"
    "  VEXILON_STANDIN_FILE_OUT    when set, written as File Out instead of the\r\n"
    "                              output's name, and no output file is written\r\n"
    "  VEXILON_STANDIN_DELAY_MS    milliseconds to wait before answering a\r\n"
    "                              transmission\r\n"
    "  VEXILON_STANDIN_WINDOW      how the main window behaves:\r\n"
    "      normal      (default) answers until it is closed\r\n"
    "      hung        its thread stops answering 200 ms after the window shows\r\n"
    "                  (minimised or not, as started) and never answers again:\r\n"
    "                  the window stays as it is until the program is ended\r\n"
    "  VEXILON_STANDIN_RECORD      a directory; on every start the stand-in writes\r\n"
    "      start.txt          lines pid=<n>, program=<this program file's path,\r\n"
    "                         as started>, show=<wShowWindow, or -1 when\r\n"
    "                         STARTF_USESHOWWINDOW is not set>, argc=<arguments\r\n"
    "                         after the program name>, arguments=<raw command\r\n"
    "                         line after the program name>\r\n"
    "    and when given a transmission file:\r\n"
    "      transmission.bin   the transmission file's bytes as it was found\r\n"
    "      translations.log   one line \"<pid> <transmission file>\" appended\r\n"
    "    start.txt and transmission.bin are replaced whole, never half written.\r\n"
    "\r\n"
    "Exit codes: 0 done; 1 no window could be made (under Wine without a\r\n"
    "display: set the null graphics driver); 2 arguments not understood (more\r\n"
    "than one, or not quoted); 3 transmission file not found, or gone before\r\n"
    "the answer; 4 transmission file not writable.\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value of an environment variable, or nothing when it is not set at all
// (set but empty gives "").
std::optional<std::string> environmentValue(const char* name) {
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0)
    return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
  std::string value(size, '\0');
  DWORD length = GetEnvironmentVariableA(name, &value[0], size);
  value.resize(length < size ? length : 0);
  return value;
}

// The command line after the program name, leading blanks removed. The
// program name is split off as the system does: a quoted name runs to the
// next quote, an unquoted one to the first blank.
const char* commandTail() {
  const char* p = GetCommandLineA();
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p) ++p;
  } else {
    while (*p && !isBlank(*p)) ++p;
  }
  while (isBlank(*p)) ++p;
  return p;
}

int argumentCount() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return 0;
  LocalFree(arguments);
  return count > 0 ? count - 1 : 0;
}

bool readWholeFile(const std::string& path, std::string& contents) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  contents.clear();
  char buffer[4096];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0)
    contents.append(buffer, got);
  CloseHandle(file);
  return ok;
}

bool writeWholeFile(const std::string& path, const std::string& contents) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok =
      WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr) &&
      written == contents.size();
  return CloseHandle(file) && ok;
}

// What the stand-in leaves in VEXILON_STANDIN_RECORD for the tests to read.
class Record {
 public:
  Record() : directory_(environmentValue("VEXILON_STANDIN_RECORD").value_or("")) {}

  // Written under a temporary name first, so a reader sees all or nothing.
  void replace(const char* name, const std::string& contents) const {
    if (directory_.empty()) return;
    std::string target = directory_ + "\\" + name;
    std::string temporary = target + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    if (!writeWholeFile(temporary, contents)) return;
    // A reader holding the old file open blocks the replacement for a moment.
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
      Sleep(10);
    }
    DeleteFileA(temporary.c_str());
  }

  void appendLine(const char* name, const std::string& line) const {
    if (directory_.empty()) return;
    std::string target = directory_ + "\\" + name;
    HANDLE file = CreateFileA(target.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }

 private:
  std::string directory_;
};

void recordStart(const Record& record, const char* tail, int argc) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
  char program[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, program, sizeof program - 1);
  record.replace("start.txt", "pid=" + std::to_string(GetCurrentProcessId()) + "\r\n" +
                                  "program=" + program + "\r\n" + "show=" + std::to_string(show) +
                                  "\r\n" + "argc=" + std::to_string(argc) + "\r\n" +
                                  "arguments=" + tail + "\r\n");
}

// Standard output also for a GUI program: a redirected handle when there is
// one, otherwise the console of whoever started us.
void printToStandardOutput(const std::string& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    out = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
  }
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// ---- Translation ----

class TransmissionFile {
 public:
  explicit TransmissionFile(std::string path) : path_(std::move(path)) {}

  std::string read(const char* key) const {
    std::string value(256, '\0');
    for (;;) {
      DWORD size = static_cast<DWORD>(value.size());
      DWORD length =
          GetPrivateProfileStringA(transmissionSection, key, "", &value[0], size, path_.c_str());
      if (length + 1 < size) {
        value.resize(length);
        return value;
      }
      value.resize(value.size() * 2);
    }
  }

  bool write(const char* key, const std::string& value) const {
    return WritePrivateProfileStringA(transmissionSection, key, value.c_str(), path_.c_str());
  }

 private:
  std::string path_;
};

// The sign document's name with its extension replaced by ".isf".
std::string outputPathFor(const std::string& source) {
  std::string::size_type nameStart = source.find_last_of("\\/:");
  std::string::size_type dot = source.rfind('.');
  bool hasExtension =
      dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart);
  return (hasExtension ? source.substr(0, dot) : source) + ".isf";
}

struct Answer {
  std::string fileOut;
  std::string message;
};

// Carries out TranslateToISF. With writeOutput false only the source is
// checked, as when the tests supply File Out themselves.
Answer translateToIsf(const std::string& source, const std::string& drawingScale,
                      const std::string& textSize, bool writeOutput) {
  HANDLE file = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {"", "Cannot open sign document " + source + "."};
  LARGE_INTEGER size = {};
  BOOL sized = GetFileSizeEx(file, &size);
  CloseHandle(file);
  if (!sized) return {"", "Cannot read sign document " + source + "."};

  std::string output = outputPathFor(source);
  if (lstrcmpiA(output.c_str(), source.c_str()) == 0)
    return {"", "Sign document " + source + " already has the extension .isf."};
  if (!writeOutput) return {output, ""};

  std::string text =
      "Vexilon application stand-in output. This is not a translated sign.\r\n"
      "Source: " +
      source +
      "\r\n"
      "Drawing Scale: " +
      drawingScale +
      "\r\n"
      "Text Size: " +
      textSize +
      "\r\n"
      "Source size: " +
      std::to_string(size.QuadPart) + " bytes\r\n";
  if (!writeWholeFile(output, text)) return {"", "Cannot write translated file " + output + "."};
  return {output, ""};
}

DWORD delayMilliseconds() {
  std::string text = environmentValue("VEXILON_STANDIN_DELAY_MS").value_or("");
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 10);
  return (text.empty() || *end != '\0') ? 0 : static_cast<DWORD>(value);
}

int answerTransmission(const std::string& path, const Record& record) {
  std::string raw;
  if (readWholeFile(path, raw)) record.replace("transmission.bin", raw);
  record.appendLine("translations.log", std::to_string(GetCurrentProcessId()) + " " + path);

  TransmissionFile transmission(path);
  std::string command = transmission.read("Command");
  std::string source = transmission.read("File In");
  std::string drawingScale = transmission.read("Drawing Scale");
  std::string textSize = transmission.read("Text Size");

  std::string mode = environmentValue("VEXILON_STANDIN_ANSWER").value_or("normal");
  std::optional<std::string> fileOut = environmentValue("VEXILON_STANDIN_FILE_OUT");
  std::optional<std::string> message = environmentValue("VEXILON_STANDIN_MESSAGE");

  Sleep(delayMilliseconds());
  if (mode == "never") return 0;
  // After a long delay the caller may have given up and deleted the file;
  // writing to it now would only leave a new one behind.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return exitNoTransmissionFile;

  Answer answer;
  if (command == "TranslateToISF")
    answer = translateToIsf(source, drawingScale, textSize, !fileOut);
  else
    answer.message = "Unknown command " + command + ".";
  if (fileOut) answer.fileOut = *fileOut;
  if (message) answer.message = *message;

  bool ok = transmission.write("File Out", answer.fileOut);
  if (mode != "no-message") ok = transmission.write("Error Message", answer.message) && ok;
  if (mode != "incomplete")
    ok = ok && transmission.write("Transmission Complete", mode == "lower-yes" ? "yes" : "Yes");
  return ok ? 0 : exitCannotAnswer;
}

// The single argument must be a quoted name and nothing else.
bool unquote(const char* tail, std::string& name) {
  if (*tail != '"') return false;
  const char* close = tail + 1;
  while (*close && *close != '"') ++close;
  if (*close != '"' || close == tail + 1) return false;
  for (const char* rest = close + 1; *rest; ++rest)
    if (!isBlank(*rest)) return false;
  name.assign(tail + 1, close);
  return true;
}

// ---- Main window ----

// The timer after which a main window of VEXILON_STANDIN_WINDOW=hung stops answering: late
// enough for the stand-in to have waited for input once.
const UINT_PTR hangTimer = 1;
const UINT hangAfterMilliseconds = 200;

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT area;
      GetClientRect(window, &area);
      DrawTextA(dc, "Vexilon application stand-in", -1, &area,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      if (wParam != hangTimer) break;
      KillTimer(window, hangTimer);
      Sleep(INFINITE);  // the thread answers nothing from now on
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int runMainWindow(HINSTANCE instance, int showCommand) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = mainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = "VexilonMain";
  if (!RegisterClassA(&windowClass)) return exitNoWindow;

  HWND window =
      CreateWindowExA(0, "VexilonMain", "Vexilon stand-in", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, 480, 240, nullptr, nullptr, instance, nullptr);
  if (!window) return exitNoWindow;
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  if (environmentValue("VEXILON_STANDIN_WINDOW").value_or("normal") == "hung")
    SetTimer(window, hangTimer, hangAfterMilliseconds, nullptr);

  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return exitNoWindow;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  const char* tail = commandTail();
  int argc = argumentCount();
  Record record;
  recordStart(record, tail, argc);

  if (argc == 0) return runMainWindow(instance, showCommand);

  std::string argument = tail;
  argument.erase(argument.find_last_not_of(" \t") + 1);
  if (argc == 1 && (argument == "--help" || argument == "/?")) {
    printToStandardOutput(std::string("Vexilon application stand-in (") + versionText +
                          ")\r\n\r\n" + usageText);
    return 0;
  }

  std::string name;
  if (argc != 1 || !unquote(tail, name)) return exitBadArguments;
  char fullName[MAX_PATH * 4];
  DWORD length = GetFullPathNameA(name.c_str(), sizeof fullName, fullName, nullptr);
  if (length == 0 || length >= sizeof fullName) return exitNoTransmissionFile;
  DWORD attributes = GetFileAttributesA(fullName);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return exitNoTransmissionFile;
  return answerTransmission(fullName, record);
}
