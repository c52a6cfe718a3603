// The fixed table of colour definitions that vxGetColorDef hands to the host.
#pragma once

#include <cstdint>

#include "VexilonDll.h"

namespace services {

// One entry as the DLL holds it: red in the lowest byte, green in the next, blue in the
// third, the fourth byte zero.
constexpr std::uint32_t ColorDef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
         static_cast<std::uint32_t>(blue) << 16;
}

// clang-format off
constexpr std::uint32_t ColorDefTable[VX_COLOR_COUNT] = {
    ColorDef(  0,   0,   0),  //  0
    ColorDef(  0,   0,   0),  //  1
    ColorDef(255, 255, 255),  //  2
    ColorDef(  0,   0,   0),  //  3
    ColorDef( 50,  20, 225),  //  4
    ColorDef(200,   0, 200),  //  5
    ColorDef(  0,   0,   0),  //  6
    ColorDef(  0, 193, 128),  //  7
    ColorDef(255, 255,   0),  //  8
    ColorDef(255, 255, 128),  //  9
    ColorDef(  0,   0, 255),  // 10
    ColorDef(255,   0,   0),  // 11
    ColorDef(255, 100,   0),  // 12
    ColorDef(128,   0,   0),  // 13
    ColorDef(165, 255,   0),  // 14
    ColorDef(  0,   0,   0),  // 15
    ColorDef(  0,   0,   0),  // 16
};
// clang-format on

// Bytes per entry handed out: red, green, blue.
constexpr int kBytesPerColor = 3;
static_assert(VX_COLOR_COUNT * kBytesPerColor == VX_COLOR_BUFFER_SIZE,
              "the host's buffer holds every entry");

// Writes every entry into buffer (VX_COLOR_BUFFER_SIZE bytes): red, green and blue of
// entry i at bytes 3i, 3i+1 and 3i+2.
void WriteColorTable(unsigned char* buffer);

}  // namespace services
