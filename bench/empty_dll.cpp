// The smallest DLL the same toolchain makes (static runtime, an entry routine, no export):
// the reference for the size and the load time of VexilonDll.dll.
extern "C" int __stdcall DllMain(void*, unsigned long, void*) { return 1; }
