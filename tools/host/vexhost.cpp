// vexhost: a stand-in for the MicroStation host. Loads VexilonDll.dll by name (or the copy
// given with --dll), resolves each export with GetProcAddress and calls it, one
// subcommand per export.
#include <cstring>

#include "host.h"

namespace {

const Command kCommands[] = {
    {"atoi", "TEXT", "Parses TEXT with vxAtoI and prints the integer.", RunAtoI},
    {"atof", "TEXT", "Parses TEXT with vxAtoF and prints the number.", RunAtoF},
    {"path", "", "Prints the registered program path (GetVexilonPath); exit 1 if none.", RunPath},
    {"translate", "FILE.vxn [--scale S] [--text-size T]",
     "Asks the Vexilon application to translate the sign document FILE.vxn\n"
     "(GetVexilonTranslation), with the drawing scale S and the text size T (default 1;\n"
     "a full stop as decimal point). FILE.vxn is made a full path first, since the\n"
     "application runs elsewhere; the application must be registered. Blocks for up to\n"
     "about 30 seconds, then prints the result (nonzero when the transmission file was\n"
     "deleted again), FileOut, ErrorMessage and HasError. Exit 0 when HasError is 0,\n"
     "1 otherwise.",
     RunTranslate},
    {"clipboard", "FORMAT-NAME FILE",
     "Puts FILE's bytes on the clipboard as a counted block (a 4-byte little-endian count,\n"
     "then the bytes) in the registered format FORMAT-NAME, calls\n"
     "GetVexilonClipboardDataToSignFile while the clipboard is open, closes it and prints\n"
     "the new file's name; exit 1 if no file was written or the clipboard cannot be used.",
     RunClipboard},
    {"colors", "", "Prints the 17 colours of vxGetColorDef: index, red, green, blue.", RunColors},
    {"font-base", "",
     "Prints the base font number (GetBaseVexilonFontNumberForMicroStation): \"Font Base\"\n"
     "of [MicroStation Translation] in vexilon.ini in the Windows directory, else 160.",
     RunFontBase},
    {"run", "",
     "Calls RunVexilon: activates the running application (restoring it when\n"
     "minimised), or starts the registered program, or shows the box that says it\n"
     "needs to be installed; then it returns only once the box is dismissed.\n"
     "RunVexilon reports nothing; the exit code is 0.",
     RunLauncher},
    {"doctor", "[--start] [--translate FILE.vxn] [--fix [--dry-run]] [--json]",
     "Checks the installation step by step and says what the DLL will do at each: the DLL\n"
     "(its file, FileVersion and eight exports), the application's registration, its\n"
     "program file and version, a running copy, the program's start, the temporary\n"
     "directory, the font base, and the loaded DLL's answers against vexhost's rules.\n"
     "Prints one line per check (ok, warn, FAIL, or not checked where it cannot know)\n"
     "with what it found and, for each that is not ok, the fix and its command for a\n"
     "command prompt (in a batch file, write each % twice). A plain run changes nothing;\n"
     "--start starts the program as the DLL does and ends it again; --translate also asks\n"
     "the DLL to translate FILE.vxn. --fix applies every fix that has a command, through\n"
     "the registry and file API, then checks again; --dry-run says what it would change.\n"
     "--json prints one UTF-8 JSON document: an array of objects with the members check,\n"
     "status, found, fix (empty when ok) and command (null when none); with --fix, an\n"
     "object of the arrays before, fixes and after. Exit 0 when no check FAILed, 1 when\n"
     "one did, 2 for wrong arguments, 3 when the DLL cannot be loaded (every check that\n"
     "needs no DLL is still made).",
     nullptr, RunDoctor},
};

// Writes text with every line indented.
void PrintIndented(std::FILE* out, const char* text, const char* indent) {
  std::fputs(indent, out);
  for (const char* c = text; *c != '\0'; ++c) {
    std::fputc(*c, out);
    if (*c == '\n') std::fputs(indent, out);
  }
  std::fputc('\n', out);
}

// "NAME USAGE", without a trailing blank when the command takes no arguments.
void PrintSynopsis(std::FILE* out, const Command& command) {
  std::fprintf(out, "%s%s%s", command.name, command.usage[0] != '\0' ? " " : "", command.usage);
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: vexhost [--dll PATH] COMMAND [ARGS...]\n"
               "       vexhost --help | COMMAND --help\n\n"
               "Calls the exports of VexilonDll.dll the way the host does: each one resolved\n"
               "with GetProcAddress by its plain name and called through a pointer of its\n"
               "declared type, in the Windows API's calling convention.\n"
               "The DLL is loaded by name (the program's directory first, then the system's\n"
               "search path), or with --dll from PATH, a DLL file anywhere.\n\n"
               "Commands:\n");
  for (const Command& command : kCommands) {
    std::fputs("  ", out);
    PrintSynopsis(out, command);
    std::fputc('\n', out);
    PrintIndented(out, command.help, "      ");
  }
  std::fprintf(out,
               "\nExit codes: 0 done, 1 the export reported a failure (doctor: a check\n"
               "FAILed), 2 wrong arguments, 3 the DLL or an export could not be loaded.\n");
}

void PrintCommandHelp(const Command& command) {
  std::fputs("usage: vexhost [--dll PATH] ", stdout);
  PrintSynopsis(stdout, command);
  std::printf("\n\n%s\n", command.help);
}

const Command* FindCommand(const char* name) {
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) == 0) return &command;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dllPath = "VexilonDll.dll";
  int next = 1;
  if (next < argc && std::strcmp(argv[next], "--dll") == 0) {
    if (next + 1 >= argc) {
      PrintUsage(stderr);
      return kExitUsage;
    }
    dllPath = argv[next + 1];
    next += 2;
  }
  if (next >= argc) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  if (std::strcmp(argv[next], "--help") == 0 || std::strcmp(argv[next], "-h") == 0) {
    PrintUsage(stdout);
    return kExitOk;
  }
  const Command* command = FindCommand(argv[next]);
  if (command == nullptr) {
    std::fprintf(stderr, "vexhost: unknown command '%s'\n\n", argv[next]);
    PrintUsage(stderr);
    return kExitUsage;
  }
  if (next + 1 < argc && std::strcmp(argv[next + 1], "--help") == 0) {
    PrintCommandHelp(*command);
    return kExitOk;
  }

  HMODULE dll = LoadLibraryA(dllPath);
  const DllLoad load = {dll, dllPath, dll == nullptr ? GetLastError() : 0};
  if (dll == nullptr && command->diagnose == nullptr) {
    std::fprintf(stderr, "vexhost: cannot load %s (error %lu)\n", dllPath, load.error);
    return kExitNoExport;
  }
  const int code = command->diagnose != nullptr
                       ? command->diagnose(load, argc - next - 1, argv + next + 1)
                       : command->run(dll, argc - next - 1, argv + next + 1);
  if (code == kExitUsage) {
    std::fputs("usage: vexhost [--dll PATH] ", stderr);
    PrintSynopsis(stderr, *command);
    std::fputc('\n', stderr);
  }
  if (dll != nullptr) FreeLibrary(dll);
  return code;
}
