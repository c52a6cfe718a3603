#include "color_table.h"

namespace services {

void WriteColorTable(unsigned char* buffer) {
  for (std::uint32_t color : ColorDefTable) {
    for (int channel = 0; channel < kBytesPerColor; ++channel) {
      *buffer++ = static_cast<unsigned char>(color >> (8 * channel));
    }
  }
}

}  // namespace services
