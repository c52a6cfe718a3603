// The stand-in host: shared pieces of vexhost's subcommands.
#pragma once

#include <windows.h>

#include <cstdio>

// Exit codes of vexhost.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;    // the export answered with a failure
constexpr int kExitUsage = 2;     // wrong arguments
constexpr int kExitNoExport = 3;  // the DLL or an export could not be loaded

// Looks an export up by its plain name and hands it out with its declared type (a
// pointer type from VexilonDll.h), so every call uses the stdcall convention the DLL has.
template <class Pointer>
Pointer ResolveExport(HMODULE dll, const char* name) {
  FARPROC found = GetProcAddress(dll, name);
  if (found == nullptr) {
    std::fprintf(stderr, "vexhost: the DLL has no export named %s\n", name);
    return nullptr;
  }
  return reinterpret_cast<Pointer>(reinterpret_cast<void*>(found));
}

// One subcommand: its arguments are those after its name.
struct Command {
  const char* name;
  const char* usage;  // arguments, after the name
  const char* help;   // what it does, one or more lines
  int (*run)(HMODULE dll, int argc, char** argv);
};

// The subcommands, by subsystem.
int RunAtoI(HMODULE dll, int argc, char** argv);
int RunAtoF(HMODULE dll, int argc, char** argv);
int RunPath(HMODULE dll, int argc, char** argv);
int RunTranslate(HMODULE dll, int argc, char** argv);
int RunClipboard(HMODULE dll, int argc, char** argv);
int RunColors(HMODULE dll, int argc, char** argv);
int RunFontBase(HMODULE dll, int argc, char** argv);
int RunLauncher(HMODULE dll, int argc, char** argv);
