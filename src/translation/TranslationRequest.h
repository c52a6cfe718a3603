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

#if defined(__cplusplus)
#include <cstddef>
static_assert(sizeof(TranslationRequest) == 788, "TranslationRequest is 788 bytes");
static_assert(offsetof(TranslationRequest, FileIn) == 0, "FileIn at 0");
static_assert(offsetof(TranslationRequest, FileOut) == 256, "FileOut at 256");
static_assert(offsetof(TranslationRequest, ErrorMessage) == 512, "ErrorMessage at 512");
static_assert(offsetof(TranslationRequest, DrawingScale) == 768, "DrawingScale at 768");
static_assert(offsetof(TranslationRequest, TextSize) == 776, "TextSize at 776");
static_assert(offsetof(TranslationRequest, HasError) == 784, "HasError at 784");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#include <stddef.h>
_Static_assert(sizeof(TranslationRequest) == 788, "TranslationRequest is 788 bytes");
_Static_assert(offsetof(TranslationRequest, FileIn) == 0, "FileIn at 0");
_Static_assert(offsetof(TranslationRequest, FileOut) == 256, "FileOut at 256");
_Static_assert(offsetof(TranslationRequest, ErrorMessage) == 512, "ErrorMessage at 512");
_Static_assert(offsetof(TranslationRequest, DrawingScale) == 768, "DrawingScale at 768");
_Static_assert(offsetof(TranslationRequest, TextSize) == 776, "TextSize at 776");
_Static_assert(offsetof(TranslationRequest, HasError) == 784, "HasError at 784");
#else
/* C89/C99: a negative array size stops the compile when the layout is wrong. */
typedef char vx_translation_request_is_788_bytes[sizeof(TranslationRequest) == 788 ? 1 : -1];
#endif

#endif
