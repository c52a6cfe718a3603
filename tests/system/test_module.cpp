// The module as a host sees it: loading, the export table, the calling convention, the
// version resource and the number services, under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "fpu/decimal_cases.h"
#include "fpu_checks.h"
#include "support.h"

namespace {

using systemtest::LoadedDll;

// Every export of the DLL, by its plain name, with the bytes of arguments a 32-bit caller
// pushes: the N of its stdcall symbol, name@N.
const struct {
  const char* name;
  int argumentBytes;
} kExports[] = {
    {"GetVexilonPath", 4},
    {"RunVexilon", 0},
    {"GetVexilonTranslation", 4},
    {"vxAtoI", 4},
    {"vxAtoF", 4},
    {"GetVexilonClipboardDataToSignFile", 8},
    {"GetBaseVexilonFontNumberForMicroStation", 0},
    {"vxGetColorDef", 4},
};

// The names in the export directory of a loaded module, as the loader finds them.
std::vector<std::string> ExportDirectoryNames(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (entry.VirtualAddress == 0) return names;
  const auto* directory =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
  }
  return names;
}

DWORD WINAPI ReturnSeven(void*) { return 7; }

TEST(Module, LoadsUnloadsAndSurvivesThreads) {
  for (int round = 0; round < 3; ++round) {
    LoadedDll dll;
    ASSERT_NE(dll.Get(), nullptr) << "error " << GetLastError();
    // Threads made and ended while the DLL is loaded reach its entry routine.
    HANDLE thread = CreateThread(nullptr, 0, ReturnSeven, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
  }
}

// A link that lost --kill-at would export the .def's decorated names ("vxAtoI@4"): the
// export directory holds the plain names alone, and none with an "@".
TEST(Module, ExportsEveryFunctionUnderItsPlainNameAndNoOther) {
  LoadedDll dll;
  ASSERT_NE(dll.Get(), nullptr);
  std::vector<std::string> names = ExportDirectoryNames(dll.Get());
  for (const std::string& name : names) {
    EXPECT_TRUE(name.find('@') == std::string::npos) << "a decorated export: " << name;
  }
  std::vector<std::string> expected;
  for (const auto& e : kExports) {
    expected.emplace_back(e.name);
    EXPECT_NE(GetProcAddress(dll.Get(), e.name), nullptr) << e.name;
    const std::string decorated = std::string(e.name) + "@" + std::to_string(e.argumentBytes);
    for (const std::string& form : {decorated, "_" + decorated}) {
      EXPECT_EQ(GetProcAddress(dll.Get(), form.c_str()), nullptr) << form;
    }
  }
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(GetProcAddress(dll.Get(), "DllMain"), nullptr);
}

#if defined(__x86_64__)

// The registers the x64 convention has a callee keep: RBX, RBP, RDI, RSI, R12 to R15, XMM6
// to XMM15 and RSP.
constexpr const char* kKeptRegisters[] = {"rbx", "rbp", "rdi", "rsi", "r12", "r13", "r14", "r15"};
constexpr int kKeptXmmFirst = 6;
constexpr int kKeptXmmCount = 10;

struct ConventionFrame {
  const void* function;
  const void* argument;
  std::uint64_t own[8];  // the caller's registers, put back at the end
  std::uint64_t set[8];  // what the registers hold when the call is made
  std::uint64_t got[8];  // what they hold when it returns
  unsigned char ownXmm[kKeptXmmCount][16];
  unsigned char setXmm[kKeptXmmCount][16];
  unsigned char gotXmm[kKeptXmmCount][16];
  std::uint64_t entryStack;  // RSP at the asm's start
  std::uint64_t stackBefore;
  std::uint64_t stackAfter;
};

// What an export's call broke of the convention: the names of the registers it changed
// that it must keep, "" when none. The call is made with every such register set to a
// pattern of its own, the stack aligned to 16 bytes and 32 bytes of shadow space.
std::string ConventionBroken(FARPROC function, const void* argument, bool /*returnsDouble*/) {
  ConventionFrame frame{};
  frame.function = reinterpret_cast<const void*>(function);
  frame.argument = argument;
  for (int i = 0; i < 8; ++i) frame.set[i] = 0x5A5A000000000000ULL + 0x1111ULL * (i + 1);
  for (int i = 0; i < kKeptXmmCount; ++i) {
    for (int j = 0; j < 16; ++j) frame.setXmm[i][j] = static_cast<unsigned char>(16 * i + j + 1);
  }
#define VX_EACH_XMM(op, field)                                                                    \
  op " %%xmm6, " field "+0(%%rsi)\n\t" op " %%xmm7, " field "+16(%%rsi)\n\t" op " %%xmm8, " field \
     "+32(%%rsi)\n\t" op " %%xmm9, " field "+48(%%rsi)\n\t" op " %%xmm10, " field                 \
     "+64(%%rsi)\n\t" op " %%xmm11, " field "+80(%%rsi)\n\t" op " %%xmm12, " field                \
     "+96(%%rsi)\n\t" op " %%xmm13, " field "+112(%%rsi)\n\t" op " %%xmm14, " field               \
     "+128(%%rsi)\n\t" op " %%xmm15, " field "+144(%%rsi)\n\t"
#define VX_LOAD_XMM(field)                                                                   \
  "movdqu " field "+0(%%rsi), %%xmm6\n\tmovdqu " field "+16(%%rsi), %%xmm7\n\tmovdqu " field \
  "+32(%%rsi), %%xmm8\n\tmovdqu " field "+48(%%rsi), %%xmm9\n\tmovdqu " field                \
  "+64(%%rsi), %%xmm10\n\tmovdqu " field "+80(%%rsi), %%xmm11\n\tmovdqu " field              \
  "+96(%%rsi), %%xmm12\n\tmovdqu " field "+112(%%rsi), %%xmm13\n\tmovdqu " field             \
  "+128(%%rsi), %%xmm14\n\tmovdqu " field "+144(%%rsi), %%xmm15\n\t"
#define VX_STORE_GPRS(field)                                                               \
  "movq %%rbx, " field "+0(%%rsi)\n\tmovq %%rbp, " field "+8(%%rsi)\n\tmovq %%rdi, " field \
  "+16(%%rsi)\n\tmovq %%r12, " field "+32(%%rsi)\n\tmovq %%r13, " field                    \
  "+40(%%rsi)\n\tmovq %%r14, " field "+48(%%rsi)\n\tmovq %%r15, " field "+56(%%rsi)\n\t"
#define VX_LOAD_GPRS(field)                                                         \
  "movq " field "+0(%%rsi), %%rbx\n\tmovq " field "+8(%%rsi), %%rbp\n\tmovq " field \
  "+16(%%rsi), %%rdi\n\tmovq " field "+32(%%rsi), %%r12\n\tmovq " field             \
  "+40(%%rsi), %%r13\n\tmovq " field "+48(%%rsi), %%r14\n\tmovq " field "+56(%%rsi), %%r15\n\t"
#define VX_FIELD(name) "%c[" #name "]"
  // RSI holds the frame, and goes last into the call's pattern and first out of it; the
  // frame's address waits above the shadow space.
  __asm__ volatile(
      VX_STORE_GPRS(VX_FIELD(own)) "movq %%rsi, " VX_FIELD(own) "+24(%%rsi)\n\t"  //
      VX_EACH_XMM("movdqu", VX_FIELD(ownXmm))                                      //
      "movq %%rsp, " VX_FIELD(entryStack) "(%%rsi)\n\t"
      "andq $-16, %%rsp\n\t"
      "subq $48, %%rsp\n\t"
      "movq %%rsi, 32(%%rsp)\n\t"
      "movq " VX_FIELD(function) "(%%rsi), %%rax\n\t"
      "movq " VX_FIELD(argument) "(%%rsi), %%rcx\n\t"
      "movq %%rsp, " VX_FIELD(stackBefore) "(%%rsi)\n\t"  //
      VX_LOAD_XMM(VX_FIELD(setXmm))                       //
      VX_LOAD_GPRS(VX_FIELD(set))                         //
      "movq " VX_FIELD(set) "+24(%%rsi), %%rsi\n\t"
      "call *%%rax\n\t"
      "movq %%rsi, %%rax\n\t"
      "movq 32(%%rsp), %%rsi\n\t"
      "movq %%rax, " VX_FIELD(got) "+24(%%rsi)\n\t"  //
      VX_STORE_GPRS(VX_FIELD(got))                   //
      VX_EACH_XMM("movdqu", VX_FIELD(gotXmm))        //
      "movq %%rsp, " VX_FIELD(stackAfter) "(%%rsi)\n\t"
      "movq " VX_FIELD(entryStack) "(%%rsi), %%rsp\n\t"  //
      VX_LOAD_XMM(VX_FIELD(ownXmm))                      //
      VX_LOAD_GPRS(VX_FIELD(own))                        //
      "movq " VX_FIELD(own) "+24(%%rsi), %%rsi"
      :
      : "S"(&frame), [function] "i"(offsetof(ConventionFrame, function)),
        [argument] "i"(offsetof(ConventionFrame, argument)),
        [own] "i"(offsetof(ConventionFrame, own)), [set] "i"(offsetof(ConventionFrame, set)),
        [got] "i"(offsetof(ConventionFrame, got)), [ownXmm] "i"(offsetof(ConventionFrame, ownXmm)),
        [setXmm] "i"(offsetof(ConventionFrame, setXmm)),
        [gotXmm] "i"(offsetof(ConventionFrame, gotXmm)),
        [entryStack] "i"(offsetof(ConventionFrame, entryStack)),
        [stackBefore] "i"(offsetof(ConventionFrame, stackBefore)),
        [stackAfter] "i"(offsetof(ConventionFrame, stackAfter))
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4",
        "xmm5", "memory", "cc");
#undef VX_EACH_XMM
#undef VX_LOAD_XMM
#undef VX_STORE_GPRS
#undef VX_LOAD_GPRS
#undef VX_FIELD
  std::string broken;
  for (int i = 0; i < 8; ++i) {
    if (frame.got[i] != frame.set[i]) broken += std::string(" ") + kKeptRegisters[i];
  }
  for (int i = 0; i < kKeptXmmCount; ++i) {
    if (std::memcmp(frame.gotXmm[i], frame.setXmm[i], 16) != 0) {
      broken += " xmm" + std::to_string(kKeptXmmFirst + i);
    }
  }
  if (frame.stackAfter != frame.stackBefore) broken += " rsp";
  return broken;
}

#else

// What an export's call broke of the convention: "" when the callee removed its one 4-byte
// argument from the stack (stdcall), else how far the stack pointer moved across the call.
// The argument is pushed by hand.
std::string ConventionBroken(FARPROC function, const void* argument, bool returnsDouble) {
  int movement = 0;
  if (returnsDouble) {
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %%ebx\n\t"
        "call *%%edi\n\t"
        "fstp %%st(0)\n\t"
        "movl %%esp, %%eax\n\t"
        "subl %%esi, %%eax\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(movement)
        : "D"(function), "b"(argument)
        : "ecx", "edx", "esi", "memory", "cc");
  } else {
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %%ebx\n\t"
        "call *%%edi\n\t"
        "movl %%esp, %%eax\n\t"
        "subl %%esi, %%eax\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(movement)
        : "D"(function), "b"(argument)
        : "ecx", "edx", "esi", "memory", "cc");
  }
  return movement == 0 ? "" : "the stack pointer moved by " + std::to_string(movement);
}

#endif

// The exports follow the calling convention the header declares, as a host's compiler
// calls them: stdcall in the 32-bit DLL (the callee removes its arguments), the x64
// convention in the 64-bit one (the callee keeps the registers it must keep).
TEST(Module, ExportsFollowTheCallingConvention) {
  LoadedDll dll;
  ASSERT_NE(dll.Get(), nullptr);
  static const char text[] = "12";
  EXPECT_EQ(ConventionBroken(GetProcAddress(dll.Get(), "vxAtoI"), text, false), "");
  EXPECT_EQ(ConventionBroken(GetProcAddress(dll.Get(), "vxAtoF"), text, true), "");
  // A request refused at once (its FileIn holds a line break) starts nothing.
  static TranslationRequest refused = {"a\nb", "", "", 1.0, 1.0, 0};
  EXPECT_EQ(ConventionBroken(GetProcAddress(dll.Get(), "GetVexilonTranslation"), &refused, false),
            "");
  EXPECT_EQ(refused.HasError, 1);
  unsigned char colors[VX_COLOR_BUFFER_SIZE];
  EXPECT_EQ(ConventionBroken(GetProcAddress(dll.Get(), "vxGetColorDef"), colors, false), "");
  static char path[VX_PATH_BUFFER_SIZE];
  EXPECT_EQ(ConventionBroken(GetProcAddress(dll.Get(), "GetVexilonPath"), path, false), "");
}

#if defined(__x86_64__)

// The image a code address lies in, as the loader mapped it.
bool InModule(HMODULE module, DWORD64 address) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) +
                                                             dos->e_lfanew);
  const auto base = reinterpret_cast<DWORD64>(module);
  return address >= base && address < base + nt->OptionalHeader.SizeOfImage;
}

// A host that guards its calls with structured exception handling has Windows unwind from a
// fault inside the DLL back to its own frame; on x64 that walks each frame by the unwind
// data (.pdata, .xdata) of its function, and a function without any is taken for a leaf,
// which is right only for a leaf. The handler below unwinds as Windows does, with
// RtlLookupFunctionEntry and RtlVirtualUnwind, from the fault to the first frame of this
// program, and resumes there as if the call had returned kUnwound. It counts the frames of
// the DLL that had no unwind data.
constexpr DWORD64 kUnwound = 0x5EC0DE;
struct UnwindWatch {
  HMODULE dll = nullptr;
  HMODULE program = nullptr;
  int dllFrames = 0;
  int dllFramesWithoutData = 0;
  bool reachedProgram = false;
};
UnwindWatch unwindWatch;

LONG CALLBACK UnwindToProgram(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  CONTEXT context = *exception->ContextRecord;
  constexpr int kMostFrames = 32;
  for (int frame = 0; frame < kMostFrames; ++frame) {
    if (InModule(unwindWatch.program, context.Rip)) {
      unwindWatch.reachedProgram = true;
      context.Rax = kUnwound;
      *exception->ContextRecord = context;
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    const bool inDll = InModule(unwindWatch.dll, context.Rip);
    unwindWatch.dllFrames += inDll ? 1 : 0;
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
    if (function == nullptr) {
      unwindWatch.dllFramesWithoutData += inDll ? 1 : 0;
      context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
      context.Rsp += sizeof(DWORD64);
      continue;
    }
    void* handlerData = nullptr;
    DWORD64 establisher = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData,
                     &establisher, nullptr);
  }
  // No way back: end at once, rather than leave the process to the debugger.
  std::fprintf(stderr, "no unwind from the fault to the test program (%d frames of the DLL)\n",
               unwindWatch.dllFrames);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(Module, AHostsExceptionHandlingUnwindsOutOfTheDll) {
  LoadedDll dll;
  auto translate = dll.Export<PFN_GetVexilonTranslation>("GetVexilonTranslation");
  ASSERT_NE(translate, nullptr);
  unwindWatch = UnwindWatch{dll.Get(), GetModuleHandleA(nullptr)};
  void* handler = AddVectoredExceptionHandler(1, UnwindToProgram);
  ASSERT_NE(handler, nullptr);
  // A record the host does not own: the DLL faults on reading its FileIn, deep in its frame.
  auto* const nowhere = reinterpret_cast<TranslationRequest*>(std::uintptr_t{0x10});
  const auto result = static_cast<std::uint32_t>(translate(nowhere));
  RemoveVectoredExceptionHandler(handler);
  EXPECT_TRUE(unwindWatch.reachedProgram);
  EXPECT_EQ(result, static_cast<std::uint32_t>(kUnwound));
  EXPECT_GE(unwindWatch.dllFrames, 1);
  EXPECT_EQ(unwindWatch.dllFramesWithoutData, 0);
}

#endif

std::string VersionText(const std::string& block, const char* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::string subBlock = std::string("\\StringFileInfo\\040904E4\\") + name;
  if (!VerQueryValueA(block.data(), subBlock.c_str(), &value, &length) || value == nullptr) {
    return "<missing>";
  }
  return static_cast<const char*>(value);
}

TEST(Module, CarriesItsVersionResource) {
  LoadedDll dll;
  ASSERT_NE(dll.Get(), nullptr);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(dll.Get(), path, MAX_PATH), 0u);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(path, handle, size, &block[0]));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileFlags, 0u);

  EXPECT_EQ(VersionText(block, "FileDescription"), "Vexilon DLL for MicroStation MDL App");
  EXPECT_EQ(VersionText(block, "FileVersion"), "1.00");
  EXPECT_EQ(VersionText(block, "InternalName"), "VexilonDLL");
  EXPECT_EQ(VersionText(block, "OriginalFilename"), "VexilonDLL.dll");

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1252);
}

TEST(Numbers, ParseThroughTheExports) {
  LoadedDll dll;
  auto atoi = dll.Export<PFN_vxAtoI>("vxAtoI");
  auto atof = dll.Export<PFN_vxAtoF>("vxAtoF");
  ASSERT_NE(atoi, nullptr);
  ASSERT_NE(atof, nullptr);

  EXPECT_EQ(atoi("  -42abc"), -42);
  EXPECT_EQ(atoi("+7"), 7);
  EXPECT_EQ(atoi("abc"), 0);
  EXPECT_EQ(atoi(""), 0);
  EXPECT_EQ(atoi("- 5"), 0);
  EXPECT_EQ(atoi("4294967297"), 1);
  EXPECT_EQ(atoi("2147483648"), INT_MIN);

  EXPECT_EQ(atof("3.5e2"), 350.0);
  EXPECT_EQ(atof("4.0.0.12"), 4.0);
  EXPECT_EQ(atof("x"), 0.0);
  EXPECT_EQ(atof("3,5"), 3.0);
  EXPECT_EQ(atof("0x1A"), 0.0);
  EXPECT_EQ(atof("12e"), 12.0);
  EXPECT_EQ(atof("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(atof("1e-400"), 0.0);
  EXPECT_TRUE(std::signbit(atof("-1e-400")));
  EXPECT_EQ(atof("inf"), 0.0);
  EXPECT_EQ(atof("0.1"), 0.1);
}

// Each text's terminator is the last readable byte, the page after it without access:
// vxAtoF reads nothing beyond the terminator, wherever in a number the text ends.
TEST(Numbers, AtoFReadsNoByteBeyondTheTerminator) {
  LoadedDll dll;
  auto atof = dll.Export<PFN_vxAtoF>("vxAtoF");
  ASSERT_NE(atof, nullptr);
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const SIZE_T page = system.dwPageSize;
  char* const pages =
      static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD previous = 0;
  ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &previous));
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"", 0.0},
      {"-", 0.0},
      {"5.", 5.0},
      {"12.5", 12.5},
      {"12345678", 12345678.0},
      {"0.12345678", 0.12345678},
      {"12345678.12345678", 12345678.12345678},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1E-5", 1e-5},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0.000000000000000000000000000000000001", 1e-36},
      {"9007199254740993.00000000000000000001", 9007199254740994.0},
  };
  for (const auto& c : cases) {
    const std::size_t size = std::strlen(c.text) + 1;
    char* const at = pages + page - size;
    std::memcpy(at, c.text, size);
    EXPECT_EQ(atof(at), c.expected) << c.text;
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(Numbers, IgnoreAGermanLocaleSetByTheHost) {
  LoadedDll dll;
  auto atof = dll.Export<PFN_vxAtoF>("vxAtoF");
  ASSERT_NE(atof, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "German_Germany.1252"), nullptr);
  // The host's C runtime now reads a comma as the decimal point ...
  EXPECT_EQ(std::strtod("42,5", nullptr), 42.5);
  // ... and the DLL still reads the full stop, and only it.
  EXPECT_EQ(atof("42.5"), 42.5);
  EXPECT_EQ(atof("3,5"), 3.0);
  std::setlocale(LC_ALL, "C");
}

// vxAtoF in every floating-point state a host may leave: the correctly rounded double,
// exactly, where the calling convention returns it (ST0, XMM0), and the state as the host
// had it, flags included.
TEST(NumbersInEveryFpuState, AtoFGivesTheCorrectlyRoundedDoubleAndLeavesTheStateAsFound) {
  LoadedDll dll;
  auto atof = dll.Export<PFN_vxAtoF>("vxAtoF");
  ASSERT_NE(atof, nullptr);
  for (const fpu::State& state : fpu::HostStates()) {
    SCOPED_TRACE(state.name);
    for (const fpucases::DecimalCase& c : fpucases::kDecimalCases) {
      SCOPED_TRACE(c.text);
      const fpu::CallRecord call = fpu::CallInState(atof, c.text, state);
      systemtest::ExpectStateAsFound(call, state, true);
      unsigned char expected[fpu::kReturnedSize];
      fpu::ReturnedImage(c.bits, expected);
      EXPECT_EQ(systemtest::Hex(call.returned, fpu::kReturnedSize),
                systemtest::Hex(expected, fpu::kReturnedSize));
    }
  }
}

// A seeded sample of texts of the parser's fast-path kind (up to 16 digits times or over a
// power of ten up to 10^22) gives the same bits in every state as in MSVC's default one.
TEST(NumbersInEveryFpuState, FastPathTextsGiveTheSameBitsInEveryState) {
  LoadedDll dll;
  auto atof = dll.Export<PFN_vxAtoF>("vxAtoF");
  ASSERT_NE(atof, nullptr);
  std::mt19937_64 random(20261231);
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) {
    char text[40];
    const unsigned long long mantissa = random() % 10000000000000000ULL;
    std::snprintf(text, sizeof text, "%llue%d", mantissa, static_cast<int>(random() % 45) - 22);
    texts.emplace_back(text);
  }
  const std::vector<fpu::State> states = fpu::HostStates();
  std::vector<std::string> inDefault;
  for (const std::string& text : texts) {
    inDefault.push_back(systemtest::Hex(fpu::CallInState(atof, text.c_str(), states[0]).returned,
                                        fpu::kReturnedSize));
  }
  for (const fpu::State& state : states) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const fpu::CallRecord call = fpu::CallInState(atof, texts[i].c_str(), state);
      if (systemtest::Hex(call.returned, fpu::kReturnedSize) != inDefault[i]) {
        if (++differing <= 3) ADD_FAILURE() << state.name << ": " << texts[i];
      }
    }
    EXPECT_EQ(differing, 0u) << state.name;
  }
}

}  // namespace
