// GetVexilonTranslation: one translation request of the host, from the transmission file
// to the answer in the host's record.
#pragma once

#include "TranslationRequest.h"

namespace translation {

// Runs the request: reads FileIn, DrawingScale and TextSize; writes ErrorMessage and
// HasError on every path, and FileOut only when the application was started. Returns 1
// when the transmission file was made, took the request, and was deleted again at the end;
// 0 otherwise (a file that did not take the request is deleted at once, and counts as none
// made).
int Translate(TranslationRequest& request);

}  // namespace translation
