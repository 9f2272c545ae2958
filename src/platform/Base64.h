#pragma once

#include <string>
#include <string_view>

#include "platform/KolvexBytes.h"

// Base64 of RFC 4648: the standard alphabet with "+" and "/", "=" padding, no line breaks.
std::string Base64Encode(const TIdBytes& bytes);

// Never fails: characters outside the alphabet are skipped, the data ends at the first "=",
// and a last group too short to carry a byte is dropped. Valid Base64 decodes exactly.
TIdBytes Base64Decode(std::string_view text);
