// The stand-in host: shared pieces of vexhost's subcommands.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

// Exit codes of vexhost.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;    // the export answered with a failure
constexpr int kExitUsage = 2;     // wrong arguments
constexpr int kExitNoExport = 3;  // the DLL or an export could not be loaded

// Looks an export up by its plain name and hands it out with its declared type (a
// pointer type from VexilonDll.h), so every call uses the calling convention the DLL has;
// says on stderr when there is none, unless quiet.
template <class Pointer>
Pointer ResolveExport(HMODULE dll, const char* name, bool quiet = false) {
  FARPROC found = GetProcAddress(dll, name);
  if (found == nullptr && !quiet)
    std::fprintf(stderr, "vexhost: the DLL has no export named %s\n", name);
  return reinterpret_cast<Pointer>(reinterpret_cast<void*>(found));
}

// What loading the DLL gave: the module, or null with the loader's error.
struct DllLoad {
  HMODULE module;
  const char* name;  // the name or path it was loaded by
  DWORD error;       // GetLastError() of a failed load, else 0
};

// One subcommand: its arguments are those after its name. A command that calls the DLL
// has run, and is not started when the DLL cannot be loaded; one that reports on the
// DLL has diagnose instead, and is started whatever the load gave.
struct Command {
  const char* name;
  const char* usage;  // arguments, after the name
  const char* help;   // what it does, one or more lines
  int (*run)(HMODULE dll, int argc, char** argv);
  int (*diagnose)(const DllLoad& dll, int argc, char** argv) = nullptr;
};

// What vexhost's requests carry when the command line does not say.
constexpr double kDefaultDrawingScale = 1.0;
constexpr double kDefaultTextSize = 1.0;

// The shortest text that reads back as the same double.
std::string ShortestText(double value);

// Writes the full path of document into full (capacity bytes), as the application needs it
// (it runs elsewhere); says on stderr when it does not fit.
bool MakeFullPath(const char* document, char* full, DWORD capacity);

// The subcommands, by subsystem.
int RunAtoI(HMODULE dll, int argc, char** argv);
int RunAtoF(HMODULE dll, int argc, char** argv);
int RunPath(HMODULE dll, int argc, char** argv);
int RunTranslate(HMODULE dll, int argc, char** argv);
int RunClipboard(HMODULE dll, int argc, char** argv);
int RunColors(HMODULE dll, int argc, char** argv);
int RunFontBase(HMODULE dll, int argc, char** argv);
int RunLauncher(HMODULE dll, int argc, char** argv);
int RunDoctor(const DllLoad& dll, int argc, char** argv);
