#include "color_table.h"

extern "C" int VXAPI vxGetColorDef(unsigned char* buffer) {
  if (buffer != nullptr) {
    for (std::uint32_t color : services::ColorDefTable) {
      for (int channel = 0; channel < services::kBytesPerColor; ++channel) {
        *buffer++ = static_cast<unsigned char>(color >> (8 * channel));
      }
    }
  }
  return VX_COLOR_COUNT;
}
