// The Vexilon application's clipboard block, and writing its data to a new temporary file
// for the host (GetVexilonClipboardDataToSignFile).
#pragma once

#include <cstddef>
#include <cstdint>

namespace clipboard {

// The block's layout: a 32-bit little-endian byte count N, then the N data bytes.
constexpr std::size_t kCountSize = 4;

// The most one write asks for: the largest signed 32-bit value. A request is smaller
// only when the rest of the data is.
constexpr std::uint32_t kLargestWriteRequest = 2147483647;

// The data of one clipboard block, as found in its locked bytes.
struct ClipboardPayload {
  const unsigned char* data;  // the first data byte, right after the count
  std::uint32_t count;        // N
};

// Reads the count from the start of a locked block of blockSize bytes (need not be
// aligned) and points payload at the data. Returns false, leaving payload alone, when the
// block is shorter than the count itself or the count exceeds the bytes that follow it:
// such a block would make the DLL read past its end.
bool ReadPayload(const void* block, std::size_t blockSize, ClipboardPayload* payload);

// Capacity of the host's buffer for the new file's name.
constexpr std::size_t kFileNameCapacity = 260;

// Writes the data of the clipboard block in the format to a new temporary file and puts
// its full name into fileName (kFileNameCapacity bytes). The host has opened the
// clipboard; the block is locked for the call and stays the clipboard's. Returns true when
// the file was written whole: it is the host's from then on. Returns false with fileName
// untouched and no file made when there is no block in the format, it cannot be locked,
// its count does not fit it, or there is no usable temporary directory; false with
// fileName empty when the file could not be made, opened or written whole (the partial
// file is deleted; should that fail, fileName names the file left behind).
bool CaptureToFile(std::uint32_t format, char* fileName);

}  // namespace clipboard
