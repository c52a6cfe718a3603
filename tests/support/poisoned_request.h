// A TranslationRequest as the tests and the benchmarks hand it to GetVexilonTranslation,
// natively and under MinGW: its inputs set, and every output filled with a pattern of its
// own, so that a field the call left untouched is told from one it wrote, even empty.
#pragma once

#include <cstring>
#include <string>

#include "TranslationRequest.h"

namespace support {

constexpr char kFileOutPoison = 'P';
constexpr char kErrorMessagePoison = 'Q';
constexpr int kHasErrorPoison = 7;

// A request for the sign document fileIn (cut to the 255 characters the field holds) with
// the drawing scale and the text size; the rest of FileIn zero; FileOut, ErrorMessage (all
// 256 bytes, no terminator) and HasError poisoned.
inline TranslationRequest PoisonedRequest(const std::string& fileIn, double drawingScale = 48.0,
                                          double textSize = 12.7) {
  TranslationRequest request;
  std::memset(&request, 0, sizeof request);
  const std::size_t length =
      fileIn.size() < sizeof request.FileIn ? fileIn.size() : sizeof request.FileIn - 1;
  std::memcpy(request.FileIn, fileIn.data(), length);
  std::memset(request.FileOut, kFileOutPoison, sizeof request.FileOut);
  std::memset(request.ErrorMessage, kErrorMessagePoison, sizeof request.ErrorMessage);
  request.DrawingScale = drawingScale;
  request.TextSize = textSize;
  request.HasError = kHasErrorPoison;
  return request;
}

// Whether FileOut still holds the poison of PoisonedRequest in every byte.
inline bool FileOutUntouched(const TranslationRequest& request) {
  for (char c : request.FileOut) {
    if (c != kFileOutPoison) return false;
  }
  return true;
}

// The text of one of the request's text fields, never read past the field: all its bytes
// when it holds no terminator.
inline std::string FieldText(const char (&field)[VX_TEXT_FIELD_SIZE]) {
  return std::string(field, strnlen(field, sizeof field));
}

}  // namespace support
