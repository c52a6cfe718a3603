// GetVexilonClipboardDataToSignFile under Wine, with the real clipboard: the test program
// plays the host, opening the clipboard, placing a counted block in a registered format,
// calling the export and closing the clipboard again.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "support.h"

namespace {

using systemtest::LoadedDll;

constexpr char kFormatName[] = "Vexilon Sign Test Data";
constexpr char kPoison = '#';

std::string Counted(const std::string& data, std::uint32_t count) {
  std::string block(4, '\0');
  for (int i = 0; i < 4; ++i) block[i] = static_cast<char>(count >> (8 * i));
  return block + data;
}
std::string Counted(const std::string& data) {
  return Counted(data, static_cast<std::uint32_t>(data.size()));
}

// The host's part: the clipboard opened and emptied; blockBytes, when given, placed in
// the format placedFormat; the export called for requestedFormat; the clipboard closed.
int CaptureAsTheHost(PFN_GetVexilonClipboardDataToSignFile capture, UINT placedFormat,
                     const std::string* blockBytes, UINT requestedFormat, char* fileName) {
  if (!OpenClipboard(nullptr)) {
    ADD_FAILURE() << "cannot open the clipboard: " << GetLastError();
    return -1;
  }
  EmptyClipboard();
  if (blockBytes != nullptr) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, blockBytes->size());
    void* bytes = block == nullptr ? nullptr : GlobalLock(block);
    if (bytes != nullptr) {
      std::memcpy(bytes, blockBytes->data(), blockBytes->size());
      GlobalUnlock(block);
    }
    if (bytes == nullptr || SetClipboardData(placedFormat, block) == nullptr) {
      ADD_FAILURE() << "cannot place the block: " << GetLastError();
      if (block != nullptr) GlobalFree(block);
    }
  }
  const int result = capture(&requestedFormat, fileName);
  CloseClipboard();
  return result;
}

// The files the DLL handed over, deleted when the test ends, however it ends.
struct DeliveredFiles {
  ~DeliveredFiles() {
    for (const std::string& name : names) DeleteFileA(name.c_str());
  }
  std::vector<std::string> names;
};

class Clipboard : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(dll.Get(), nullptr);
    capture =
        dll.Export<PFN_GetVexilonClipboardDataToSignFile>("GetVexilonClipboardDataToSignFile");
    ASSERT_NE(capture, nullptr);
    format = RegisterClipboardFormatA(kFormatName);
    ASSERT_NE(format, 0u);
    std::memset(fileName, kPoison, sizeof fileName);
  }

  // Places block in the test's format and captures that format.
  int Capture(const std::string& block) {
    return CaptureAsTheHost(capture, format, &block, format, fileName);
  }

  bool FileNameUntouched() const {
    return std::all_of(fileName, fileName + sizeof fileName, [](char c) { return c == kPoison; });
  }

  LoadedDll dll;
  PFN_GetVexilonClipboardDataToSignFile capture = nullptr;
  UINT format = 0;
  char fileName[VX_FILE_NAME_SIZE];
  DeliveredFiles delivered;
};

// No data in the format, and a clipboard the host forgot to open, which looks the same to
// the host: Windows hands no data of a clipboard that the calling thread has not opened,
// though the block is there (saved first with the clipboard open, it stays once closed).
TEST_F(Clipboard, NoDataMakesNoFile) {
  const UINT other = RegisterClipboardFormatA("Vexilon Sign Test Other");
  ASSERT_NE(other, 0u);
  {
    SCOPED_TRACE("in another format");
    const std::string block = Counted("in the other format");
    const auto before = systemtest::TempVxFiles();
    EXPECT_EQ(CaptureAsTheHost(capture, other, &block, format, fileName), 0);
    EXPECT_TRUE(FileNameUntouched());
    EXPECT_EQ(systemtest::TempVxFiles(), before);
  }
  {
    SCOPED_TRACE("the clipboard not opened");
    ASSERT_EQ(Capture(Counted("placed, and the clipboard closed")), 1);
    delivered.names.push_back(fileName);
    std::memset(fileName, kPoison, sizeof fileName);
    const auto before = systemtest::TempVxFiles();
    UINT requested = format;
    EXPECT_EQ(capture(&requested, fileName), 0);
    EXPECT_TRUE(FileNameUntouched());
    EXPECT_EQ(systemtest::TempVxFiles(), before);
  }
}

TEST_F(Clipboard, ACountBeyondTheBlockIsRefused) {
  const auto before = systemtest::TempVxFiles();
  EXPECT_EQ(Capture(Counted("ten bytes.", 1000)), 0);
  EXPECT_TRUE(FileNameUntouched());
  EXPECT_EQ(systemtest::TempVxFiles(), before);
}

TEST_F(Clipboard, WritesTheDataByteForByte) {
  std::string mebibytes(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < mebibytes.size(); ++i) {
    mebibytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  }
  const struct {
    const char* what;
    std::string data;
  } cases[] = {{"count 0", ""}, {"a few MiB", mebibytes}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(fileName, kPoison, sizeof fileName);
    ASSERT_EQ(Capture(Counted(c.data)), 1);
    const std::string name = fileName;
    delivered.names.push_back(name);
    EXPECT_EQ(name.rfind(systemtest::TempDirectory() + "VX", 0), 0u) << name;
    std::string bytes;
    ASSERT_TRUE(systemtest::ReadWholeFile(name, &bytes)) << name;
    EXPECT_EQ(bytes.size(), c.data.size());
    EXPECT_TRUE(bytes == c.data) << "the file differs from the block's data";
  }
}

TEST_F(Clipboard, TwoCallsGiveTwoFilesThatBothStay) {
  const std::string block = Counted("sign data");
  ASSERT_EQ(Capture(block), 1);
  const std::string first = fileName;
  delivered.names.push_back(first);
  ASSERT_EQ(Capture(block), 1);
  const std::string second = fileName;
  delivered.names.push_back(second);

  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    std::string bytes;
    EXPECT_TRUE(systemtest::ReadWholeFile(name, &bytes)) << name;
    EXPECT_EQ(bytes, "sign data") << name;
  }
}

}  // namespace
