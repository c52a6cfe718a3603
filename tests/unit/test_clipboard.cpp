// GetVexilonClipboardDataToSignFile against the fake clipboard and file system: the counted
// block checked against its size, the file written whole or removed, the lock and the
// handle released on every path.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "clipboard/clipboard_capture.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/fault_sweep.h"

namespace {

using fake::Op;

constexpr unsigned int kFormat = 0xC10F;
constexpr char kPoison = '#';

using fake::CountedBlock;

// Every byte value, several times over, NULs and line ends included.
std::string AllByteValues(std::size_t length) {
  std::string data(length, '\0');
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<char>(i * 7 + i / 256);
  return data;
}

// The host's buffer for the file name, filled with a pattern so that "untouched" shows.
struct HostName {
  HostName() { std::memset(text, kPoison, sizeof text); }
  bool Untouched() const {
    for (char c : text) {
      if (c != kPoison) return false;
    }
    return true;
  }
  char text[VX_FILE_NAME_SIZE];
};

int Capture(HostName& name) { return GetVexilonClipboardDataToSignFile(&kFormat, name.text); }

TEST(ClipboardCapture, NoDataInTheFormatReturnsAtOnce) {
  fake::World world;
  world.clipboard[kFormat + 1].bytes = CountedBlock("other format");
  HostName name;
  EXPECT_EQ(Capture(name), 0);
  EXPECT_TRUE(name.Untouched());
  EXPECT_TRUE(world.tempFilesCreated.empty());
  EXPECT_EQ(world.calls.size(), 1u);
  EXPECT_EQ(world.CallsOf(Op::GetClipboardBlock),
            std::vector<std::string>{std::to_string(kFormat)});
}

TEST(ClipboardCapture, UnlockableBlockIsUnlockedAllTheSame) {
  fake::World world;
  world.clipboard[kFormat].bytes = CountedBlock("data");
  world.clipboard[kFormat].lockable = false;
  HostName name;
  EXPECT_EQ(Capture(name), 0);
  EXPECT_TRUE(name.Untouched());
  EXPECT_TRUE(world.tempFilesCreated.empty());
  EXPECT_EQ(world.clipboard[kFormat].unlockCalls, 1);
  EXPECT_EQ(world.Held(), "");
}

TEST(ClipboardCapture, WritesExactlyTheDataBytesToANewVxFile) {
  struct Case {
    const char* what;
    std::string data;
    std::size_t trailing;  // bytes after the data that the block holds as well
  };
  const Case cases[] = {
      {"count 0: an empty file", "", 0},
      {"a few bytes", "sign", 0},
      {"every byte value", AllByteValues(70000), 0},
      {"a block larger than 4 + N", "abc", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::World world;
    std::vector<unsigned char> bytes = CountedBlock(c.data);
    bytes.insert(bytes.end(), c.trailing, 0xEE);
    world.clipboard[kFormat].bytes = bytes;
    HostName name;

    ASSERT_EQ(Capture(name), 1);
    ASSERT_EQ(world.tempFilesCreated.size(), 1u);
    EXPECT_STREQ(name.text, world.tempFilesCreated[0].c_str());
    EXPECT_EQ(world.CallsOf(Op::CreateTempFile), std::vector<std::string>{"C:\\Temp\\|VX"});
    EXPECT_EQ(world.CallsOf(Op::OpenFileForWriting), std::vector<std::string>{name.text});
    EXPECT_TRUE(world.files.at(name.text) == c.data) << "the file differs from the data";
    EXPECT_EQ(world.clipboard[kFormat].unlockCalls, 1);
    EXPECT_EQ(world.Held({name.text}), "");
  }
}

TEST(ClipboardCapture, ClosesTheFileBeforeUnlockingTheBlock) {
  fake::World world;
  world.clipboard[kFormat].bytes = CountedBlock("data");
  HostName name;
  ASSERT_EQ(Capture(name), 1);
  std::vector<Op> releases;
  for (const fake::Call& call : world.calls) {
    if (call.op == Op::CloseFile || call.op == Op::UnlockMemory) releases.push_back(call.op);
  }
  EXPECT_EQ(releases, (std::vector<Op>{Op::CloseFile, Op::UnlockMemory}));
}

// Blocks whose count does not fit would make the DLL read past their end.
TEST(ClipboardCapture, RefusesABlockItsCountDoesNotFit) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::optional<std::size_t> reportedSize;
  };
  std::vector<unsigned char> oneShort = CountedBlock("12345");
  oneShort.pop_back();
  std::vector<unsigned char> huge = CountedBlock("", 0xFFFFFFFFu);
  huge.resize(16);
  const Case cases[] = {
      {"an empty block", {}, std::nullopt},
      {"three bytes", {1, 0, 0}, std::nullopt},
      {"a count one larger than the data", oneShort, std::nullopt},
      {"the largest count on a small block", huge, std::nullopt},
      {"a size below the count", CountedBlock("abc"), 3},
      {"a block whose size is not known", CountedBlock("abc"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::World world;
    world.clipboard[kFormat].bytes = c.bytes;
    world.clipboard[kFormat].reportedSize = c.reportedSize;
    HostName name;

    EXPECT_EQ(Capture(name), 0);
    EXPECT_TRUE(name.Untouched());
    EXPECT_TRUE(world.tempFilesCreated.empty());
    EXPECT_EQ(world.CountOf(Op::GetTempDirectory), 0);
    EXPECT_EQ(world.clipboard[kFormat].unlockCalls, 1);
    EXPECT_EQ(world.Held(), "");
  }
}

TEST(ClipboardCapture, ShortWritesContinueWhereTheyStopped) {
  fake::World world;
  world.clipboard[kFormat].bytes = CountedBlock("0123456789");
  world.writeAmount = [](std::uint32_t asked) { return asked < 3 ? asked : 3; };
  HostName name;
  ASSERT_EQ(Capture(name), 1);
  EXPECT_EQ(world.writeRequests, (std::vector<std::uint32_t>{10, 7, 4, 1}));
  EXPECT_EQ(world.files.at(name.text), "0123456789");
  EXPECT_EQ(world.Held({name.text}), "");
}

// No request asks for more than 2147483647 bytes, and one asks for less only when the
// rest is less. The fake counts the bytes without keeping them.
TEST(ClipboardCapture, WritesInRequestsOfAtMostTheLargestSignedCount) {
  struct Case {
    const char* what;
    std::uint32_t count;
    std::uint32_t writeLimit;  // what one write writes at most
    std::vector<std::uint32_t> requests;
  };
  const Case cases[] = {
      {"the largest count", 0xFFFFFFFFu, 0xFFFFFFFFu, {2147483647u, 2147483647u, 1u}},
      {"exactly one full request", 2147483647u, 0xFFFFFFFFu, {2147483647u}},
      {"one more than a full request", 2147483648u, 0xFFFFFFFFu, {2147483647u, 1u}},
      {"short writes", 3000000000u, 1000000000u, {2147483647u, 2000000000u, 1000000000u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::World world;
    world.keepWrittenBytes = false;
    world.clipboard[kFormat].bytes = CountedBlock("", c.count);
    world.clipboard[kFormat].reportedSize = clipboard::kCountSize + std::size_t{c.count};
    const std::uint32_t limit = c.writeLimit;
    world.writeAmount = [limit](std::uint32_t asked) { return asked < limit ? asked : limit; };
    HostName name;

    EXPECT_EQ(Capture(name), 1);
    EXPECT_EQ(world.writeRequests, c.requests);
    EXPECT_EQ(world.Held({name.text}), "");
  }
}

// A host must never receive a truncated sign file reported as written: a write that fails,
// writes nothing or claims more than it was asked ends the loop, and the partial file goes.
TEST(ClipboardCapture, AFileNotWrittenWholeIsRemoved) {
  using Claim = std::function<std::uint32_t(std::uint32_t asked)>;
  const Claim nothing = [](std::uint32_t) { return 0u; };
  const Claim oneMore = [](std::uint32_t asked) { return asked + 1; };
  struct Case {
    const char* what;
    std::optional<Op> failing;  // the operation whose nth call fails
    int nth;
    int faultyWrite;  // the write that reports faultyClaim (0: none)
    Claim faultyClaim;
    int writes;  // the writes asked for in all
  };
  const Case cases[] = {
      {"the first write fails", Op::WriteToFile, 1, 0, nullptr, 1},
      {"a later write fails", Op::WriteToFile, 3, 0, nullptr, 3},
      {"the first write writes nothing", std::nullopt, 0, 1, nothing, 1},
      {"a later write writes nothing", std::nullopt, 0, 2, nothing, 2},
      {"the first write claims more than it was asked", std::nullopt, 0, 1, oneMore, 1},
      {"a later write claims more than it was asked", std::nullopt, 0, 2, oneMore, 2},
      {"the file cannot be opened", Op::OpenFileForWriting, 1, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::World world;
    world.clipboard[kFormat].bytes = CountedBlock("0123456789");
    if (c.failing) world.failOnNthCall[*c.failing] = c.nth;
    int write = 0;
    world.writeAmount = [&write, &c](std::uint32_t asked) -> std::uint32_t {
      if (++write == c.faultyWrite) return c.faultyClaim(asked);
      return asked < 4 ? asked : 4;
    };
    HostName name;

    EXPECT_EQ(Capture(name), 0);
    EXPECT_EQ(world.CountOf(Op::WriteToFile), c.writes) << "the loop goes on after a stop";
    EXPECT_EQ(name.text[0], '\0') << "the host is left a name";
    EXPECT_EQ(world.tempFilesCreated.size(), 1u);
    EXPECT_EQ(world.CountOf(Op::DeleteFileNamed), 1);
    EXPECT_EQ(world.clipboard[kFormat].unlockCalls, 1);
    EXPECT_EQ(world.Held(), "");  // no temporary file left either
  }
}

TEST(ClipboardCapture, APartialFileThatCannotBeDeletedKeepsItsName) {
  fake::World world;
  world.clipboard[kFormat].bytes = CountedBlock("data");
  world.failAlways.insert(Op::WriteToFile);
  world.failAlways.insert(Op::DeleteFileNamed);
  HostName name;
  EXPECT_EQ(Capture(name), 0);
  ASSERT_EQ(world.tempFilesCreated.size(), 1u);
  EXPECT_STREQ(name.text, world.tempFilesCreated[0].c_str());
  EXPECT_EQ(world.Held({name.text}), "");  // the lock and the handle are released all the same
}

// Fails each failable call in turn: every path gives 0 or 1, releases the lock and the
// handle, and leaves a file only when it hands it over whole (after a failure the logic
// finds its way around, such as the temporary directory's spelling, taken again from its
// short form).
TEST(ClipboardCapture, EveryFailureReleasesWhatWasTaken) {
  const std::string data = AllByteValues(600);
  fake::SweepFailableCalls("GetVexilonClipboardDataToSignFile", [&data](fake::World& world) {
    world.clipboard[kFormat].bytes = CountedBlock(data);
    world.writeAmount = [](std::uint32_t asked) { return asked < 256 ? asked : 256; };
    HostName name;

    // A failure the capture recovers from (a spelling of the temporary directory taken from
    // its short form instead) may still give a whole file.
    const int result = Capture(name);
    if (result == 1) {
      EXPECT_TRUE(world.files.at(name.text) == data) << "reported written, but not whole";
      EXPECT_EQ(world.Held({name.text}), "");
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(name.Untouched() || name.text[0] == '\0') << "the host is left a name";
      EXPECT_EQ(world.Held(), "");
    }
    EXPECT_EQ(world.clipboard[kFormat].unlockCalls, world.CountOf(Op::LockMemory));
    if (!world.injectedFailure) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(world.CountOf(Op::WriteToFile), 3) << "the sweep has passed every write";
    }
  });
}

}  // namespace
