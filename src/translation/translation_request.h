// GetVexilonTranslation: one translation request of the host, from the transmission file
// to the answer in the host's record.
#pragma once

#include "TranslationRequest.h"

namespace translation {

// Runs the request: reads FileIn, DrawingScale and TextSize; writes ErrorMessage and
// HasError on every path, and FileOut only when the application was started. Returns 1
// when the transmission file was made and deleted again at the end, 0 otherwise.
int Translate(TranslationRequest& request);

}  // namespace translation
