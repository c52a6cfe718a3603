// Soak: each export called many times in a row through the host's path (LoadLibrary,
// GetProcAddress by name). After a warm-up, the process's handle count and private memory
// must stay flat (within a small fixed slack), and no "VX" file may pile up in the
// temporary directory.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "support.h"
#include "support/poisoned_request.h"

namespace {

using systemtest::LoadedDll;

constexpr int kCalls = 10000;
constexpr int kTranslations = 200;  // each starts the stand-in application
// Allowed growth after the warm-up: a handle or two that Wine may open lazily, and a few
// heap pages; a leak of one handle or of 16 bytes per call goes far beyond either.
constexpr DWORD kHandleSlack = 4;
constexpr SIZE_T kPrivateMemorySlack = 128 * 1024;

struct ProcessUse {
  DWORD handles = 0;
  SIZE_T privateBytes = 0;
};

// The system's table of open handles (NtQuerySystemInformation, SystemHandleInformation).
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
struct SystemHandleEntry {
  ULONG ownerProcessId;
  BYTE objectType;
  BYTE flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};
struct SystemHandles {
  ULONG count;
  SystemHandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

// The handles this process holds, counted in the system's handle table; 0 if unreadable.
DWORD CountOwnHandles() {
  auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return 0;
  std::vector<unsigned char> buffer(1 << 16);
  LONG status = 0;
  ULONG needed = 0;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return 0;
  const auto* table = reinterpret_cast<const SystemHandles*>(buffer.data());
  DWORD own = 0;
  for (ULONG i = 0; i < table->count; ++i) {
    if (table->entries[i].ownerProcessId == GetCurrentProcessId()) ++own;
  }
  return own;
}

// The handle count (GetProcessHandleCount) and the private memory (PrivateUsage). Wine 8
// answers both with 0; then the same quantities are read another way: the handles from
// the system's handle table, the private memory from PagefileUsage (on Windows the same
// commit charge as PrivateUsage, and the one Wine fills).
ProcessUse MeasureProcess() {
  ProcessUse use;
  if (!GetProcessHandleCount(GetCurrentProcess(), &use.handles) || use.handles == 0) {
    use.handles = CountOwnHandles();
  }
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters)) {
    use.privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
  }
  return use;
}

// The host's clipboard for the length of a soak: opened, holding a counted block in a
// registered format, closed at the end.
class ClipboardWithBlock {
 public:
  ClipboardWithBlock() {
    format_ = RegisterClipboardFormatA("Vexilon Soak Block");
    open_ = OpenClipboard(nullptr) != 0;
    if (!open_) return;
    EmptyClipboard();
    const char data[] = "soak bytes";
    const std::uint32_t count = sizeof data - 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof count + count);
    if (block == nullptr) return;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    std::memcpy(bytes, &count, sizeof count);
    std::memcpy(bytes + sizeof count, data, count);
    GlobalUnlock(block);
    if (SetClipboardData(format_, block) == nullptr) GlobalFree(block);
  }
  ~ClipboardWithBlock() {
    if (open_) CloseClipboard();
  }
  ClipboardWithBlock(const ClipboardWithBlock&) = delete;
  ClipboardWithBlock& operator=(const ClipboardWithBlock&) = delete;
  const unsigned int* Format() const { return &format_; }

 private:
  unsigned int format_ = 0;
  bool open_ = false;
};

// One export's soak: what it needs set up, held for the whole loop, and one call, which
// answers whether the call gave the result expected of it.
struct Soak {
  std::unique_ptr<systemtest::Registration> registration;
  std::unique_ptr<ClipboardWithBlock> clipboard;
  std::unique_ptr<systemtest::RunningStandin> standin;
  std::unique_ptr<systemtest::ScratchDirectory> scratch;
  std::function<bool()> call;
  // The system calls one export call is bound to make, when they grow the process by
  // themselves: their growth over as many calls is the system's, not the DLL's.
  std::function<void()> systemShare;
};

struct SoakRow {
  const char* name;
  int calls;
  std::function<void(const LoadedDll&, Soak*)> setUp;
};

const SoakRow kRows[] = {
    {"RunVexilon", kCalls,
     [](const LoadedDll& dll, Soak* soak) {
       soak->standin = std::make_unique<systemtest::RunningStandin>(SW_SHOWNORMAL);
       auto run = dll.Export<PFN_RunVexilon>("RunVexilon");
       soak->call = [run] {
         run();
         // The window is still there, and no box was left open.
         return FindWindowA("VexilonMain", nullptr) != nullptr &&
                FindWindowA("#32770", nullptr) == nullptr;
       };
     }},
    {"GetVexilonTranslation", kTranslations,
     [](const LoadedDll& dll, Soak* soak) {
       soak->registration =
           std::make_unique<systemtest::Registration>(systemtest::StandinPath() + " %1");
       soak->scratch = std::make_unique<systemtest::ScratchDirectory>();
       const std::string document = soak->scratch->Path() + "soak.vxn";
       const std::string translated = soak->scratch->Path() + "soak.isf";
       systemtest::WriteWholeFile(document, "VXN sample sign: SOAK\r\n");
       auto translate = dll.Export<PFN_GetVexilonTranslation>("GetVexilonTranslation");
       soak->call = [translate, document, translated] {
         TranslationRequest request = support::PoisonedRequest(document);
         return translate(&request) == 1 && request.HasError == 0 &&
                support::FieldText(request.FileOut) == translated &&
                support::FieldText(request.ErrorMessage).empty();
       };
     }},
    {"GetVexilonPath", kCalls,
     [](const LoadedDll& dll, Soak* soak) {
       soak->registration =
           std::make_unique<systemtest::Registration>(systemtest::StandinPath() + " %1");
       auto getPath = dll.Export<PFN_GetVexilonPath>("GetVexilonPath");
       soak->call = [getPath] {
         char path[VX_PATH_BUFFER_SIZE];
         return getPath(path) == 1 && systemtest::StandinPath() == path;
       };
     }},
    {"GetVexilonClipboardDataToSignFile", kCalls,
     [](const LoadedDll& dll, Soak* soak) {
       soak->clipboard = std::make_unique<ClipboardWithBlock>();
       auto capture =
           dll.Export<PFN_GetVexilonClipboardDataToSignFile>("GetVexilonClipboardDataToSignFile");
       const unsigned int* format = soak->clipboard->Format();
       soak->call = [capture, format] {
         char name[VX_FILE_NAME_SIZE];
         if (capture(format, name) != 1) return false;
         return DeleteFileA(name) != 0;  // the host is done with the file
       };
       // Wine 8 keeps about 1 KiB of every GetClipboardData call for good.
       soak->systemShare = [format] { GetClipboardData(*format); };
     }},
    {"GetBaseVexilonFontNumberForMicroStation", kCalls,
     [](const LoadedDll& dll, Soak* soak) {
       auto fontBase = dll.Export<PFN_GetBaseVexilonFontNumberForMicroStation>(
           "GetBaseVexilonFontNumberForMicroStation");
       const int first = fontBase();
       soak->call = [fontBase, first] { return fontBase() == first; };
     }},
    {"vxGetColorDef", kCalls,
     [](const LoadedDll& dll, Soak* soak) {
       auto colors = dll.Export<PFN_vxGetColorDef>("vxGetColorDef");
       soak->call = [colors] {
         unsigned char buffer[VX_COLOR_BUFFER_SIZE];
         return colors(buffer) == VX_COLOR_COUNT;
       };
     }},
    {"vxAtoI", kCalls,
     [](const LoadedDll& dll, Soak* soak) {
       auto atoi = dll.Export<PFN_vxAtoI>("vxAtoI");
       soak->call = [atoi] { return atoi("  -42abc") == -42; };
     }},
    {"vxAtoF", kCalls,
     [](const LoadedDll& dll, Soak* soak) {
       auto atof = dll.Export<PFN_vxAtoF>("vxAtoF");
       soak->call = [atof] { return atof("3.5e2") == 350.0; };
     }},
};

void PrintTo(const SoakRow& row, std::ostream* out) { *out << row.name; }

class SoakTest : public testing::TestWithParam<SoakRow> {};

TEST_P(SoakTest, StaysFlat) {
  const SoakRow& row = GetParam();
  LoadedDll dll;
  ASSERT_NE(dll.Get(), nullptr);
  Soak soak;
  row.setUp(dll, &soak);
  const std::size_t vxFilesBefore = systemtest::TempVxFiles().size();

  const int warmUp = row.calls / 10;
  int wrong = 0;
  for (int i = 0; i < warmUp; ++i) wrong += soak.call() ? 0 : 1;
  const ProcessUse before = MeasureProcess();
  for (int i = warmUp; i < row.calls; ++i) wrong += soak.call() ? 0 : 1;
  const ProcessUse after = MeasureProcess();

  SIZE_T systemGrowth = 0;
  if (soak.systemShare) {
    const ProcessUse start = MeasureProcess();
    for (int i = warmUp; i < row.calls; ++i) soak.systemShare();
    const SIZE_T end = MeasureProcess().privateBytes;
    systemGrowth = end > start.privateBytes ? end - start.privateBytes : 0;
  }

  EXPECT_EQ(wrong, 0) << "calls with an unexpected result";
  EXPECT_GT(before.handles, 0u) << "the handle count cannot be read";
  EXPECT_GT(before.privateBytes, 0u) << "the private memory cannot be read";
  EXPECT_LE(after.handles, before.handles + kHandleSlack)
      << "handles " << before.handles << " -> " << after.handles;
  EXPECT_LE(after.privateBytes, before.privateBytes + systemGrowth + kPrivateMemorySlack)
      << "private bytes " << before.privateBytes << " -> " << after.privateBytes
      << ", of which the system's own calls account for " << systemGrowth;
  EXPECT_LE(systemtest::TempVxFiles().size(), vxFilesBefore) << "VX files piled up";
}

INSTANTIATE_TEST_SUITE_P(EveryExport, SoakTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<SoakRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
