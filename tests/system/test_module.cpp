// The module as a host sees it: loading, the export table, the calling convention, the
// version resource and the number services, under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "decimal_cases.h"
#include "fpu_checks.h"
#include "support.h"

namespace {

using systemtest::LoadedDll;

// Every export of the DLL, by its plain name.
const char* const kExports[] = {
    "GetVexilonPath",
    "RunVexilon",
    "GetVexilonTranslation",
    "vxAtoI",
    "vxAtoF",
    "GetVexilonClipboardDataToSignFile",
    "GetBaseVexilonFontNumberForMicroStation",
    "vxGetColorDef",
};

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

TEST(Module, ExportsEveryFunctionUnderItsPlainName) {
  LoadedDll dll;
  ASSERT_NE(dll.Get(), nullptr);
  for (const char* name : kExports) {
    EXPECT_NE(GetProcAddress(dll.Get(), name), nullptr) << name;
    const std::string decorated = std::string("_") + name + "@4";
    EXPECT_EQ(GetProcAddress(dll.Get(), decorated.c_str()), nullptr) << decorated;
  }
  EXPECT_EQ(GetProcAddress(dll.Get(), "DllMain"), nullptr);
}

// Calls a one-argument export with the arguments pushed by hand and returns how far the
// stack pointer moved across the call: 0 when the callee removed its 4 bytes (stdcall).
int StackMovementOverCall(FARPROC function, const void* argument, bool returnsDouble) {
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
  return movement;
}

TEST(Module, ExportsRemoveTheirOwnArguments) {
  LoadedDll dll;
  ASSERT_NE(dll.Get(), nullptr);
  static const char text[] = "12";
  EXPECT_EQ(StackMovementOverCall(GetProcAddress(dll.Get(), "vxAtoI"), text, false), 0);
  EXPECT_EQ(StackMovementOverCall(GetProcAddress(dll.Get(), "vxAtoF"), text, true), 0);
  // A request refused at once (its FileIn holds a line break) starts nothing.
  static TranslationRequest refused = {"a\nb", "", "", 1.0, 1.0, 0};
  EXPECT_EQ(
      StackMovementOverCall(GetProcAddress(dll.Get(), "GetVexilonTranslation"), &refused, false),
      0);
  EXPECT_EQ(refused.HasError, 1);
  unsigned char colors[VX_COLOR_BUFFER_SIZE];
  EXPECT_EQ(StackMovementOverCall(GetProcAddress(dll.Get(), "vxGetColorDef"), colors, false), 0);
  static char path[VX_PATH_BUFFER_SIZE];
  EXPECT_EQ(StackMovementOverCall(GetProcAddress(dll.Get(), "GetVexilonPath"), path, false), 0);
}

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
// exactly, in ST0, and the state as the host had it, flags included.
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
      unsigned char expected[10];
      fpu::ExtendedImage(c.bits, expected);
      EXPECT_EQ(systemtest::Hex(call.st0, 10), systemtest::Hex(expected, 10));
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
    inDefault.push_back(systemtest::Hex(fpu::CallInState(atof, text.c_str(), states[0]).st0, 10));
  }
  for (const fpu::State& state : states) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const fpu::CallRecord call = fpu::CallInState(atof, texts[i].c_str(), state);
      if (systemtest::Hex(call.st0, 10) != inDefault[i]) {
        if (++differing <= 3) ADD_FAILURE() << state.name << ": " << texts[i];
      }
    }
    EXPECT_EQ(differing, 0u) << state.name;
  }
}

}  // namespace
