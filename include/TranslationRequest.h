/* The record a host passes to GetVexilonTranslation: 788 bytes, fields back to back,
   little-endian. The host owns it; the DLL reads FileIn, DrawingScale and TextSize and
   writes FileOut (only when the application was started), ErrorMessage and HasError. */
#ifndef VEXILON_TRANSLATION_REQUEST_H
#define VEXILON_TRANSLATION_REQUEST_H

#define VX_TEXT_FIELD_SIZE 256

#pragma pack(push, 1)
typedef struct TranslationRequest {
  char FileIn[VX_TEXT_FIELD_SIZE];       /* in: path of the sign document (.vxn) */
  char FileOut[VX_TEXT_FIELD_SIZE];      /* out: path of the translated file */
  char ErrorMessage[VX_TEXT_FIELD_SIZE]; /* out: message for the user; empty or one
                                            character when there is no error */
  double DrawingScale;                   /* in: drawing scale for the application */
  double TextSize;                       /* in: text size for the application */
  int HasError;                          /* out: 1 when ErrorMessage holds an error */
} TranslationRequest;
#pragma pack(pop)

/* The layout is checked where the record is declared, so a fault cannot compile. */
#include <stddef.h>
#if defined(__cplusplus)
#define VX_LAYOUT_CHECK(condition, what) static_assert(condition, what)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VX_LAYOUT_CHECK(condition, what) _Static_assert(condition, what)
#else /* C89 and C99: an array of negative size stops the compile */
#define VX_LAYOUT_CHECK_NAME_(line) vx_layout_check_##line
#define VX_LAYOUT_CHECK_NAME(line) VX_LAYOUT_CHECK_NAME_(line)
#define VX_LAYOUT_CHECK(condition, what) \
  typedef char VX_LAYOUT_CHECK_NAME(__LINE__)[(condition) ? 1 : -1]
#endif

VX_LAYOUT_CHECK(sizeof(TranslationRequest) == 788, "TranslationRequest is 788 bytes");
VX_LAYOUT_CHECK(offsetof(TranslationRequest, FileIn) == 0, "FileIn at 0");
VX_LAYOUT_CHECK(offsetof(TranslationRequest, FileOut) == 256, "FileOut at 256");
VX_LAYOUT_CHECK(offsetof(TranslationRequest, ErrorMessage) == 512, "ErrorMessage at 512");
VX_LAYOUT_CHECK(offsetof(TranslationRequest, DrawingScale) == 768, "DrawingScale at 768");
VX_LAYOUT_CHECK(offsetof(TranslationRequest, TextSize) == 776, "TextSize at 776");
VX_LAYOUT_CHECK(offsetof(TranslationRequest, HasError) == 784, "HasError at 784");

#endif
