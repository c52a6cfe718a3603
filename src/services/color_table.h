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

constexpr std::uint32_t ColorDefTable[VX_COLOR_COUNT] = {
    ColorDef(0, 0, 0),       ColorDef(0, 0, 0),       ColorDef(255, 255, 255),
    ColorDef(0, 0, 0),       ColorDef(50, 20, 225),   ColorDef(200, 0, 200),
    ColorDef(0, 0, 0),       ColorDef(0, 193, 128),   ColorDef(255, 255, 0),
    ColorDef(255, 255, 128), ColorDef(0, 0, 255),     ColorDef(255, 0, 0),
    ColorDef(255, 100, 0),   ColorDef(128, 0, 0),     ColorDef(165, 255, 0),
    ColorDef(0, 0, 0),       ColorDef(0, 0, 0),
};

// Bytes per entry handed out: red, green, blue.
constexpr int kBytesPerColor = 3;
static_assert(VX_COLOR_COUNT * kBytesPerColor == VX_COLOR_BUFFER_SIZE,
              "the host's buffer holds every entry");

}  // namespace services
