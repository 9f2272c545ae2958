#pragma once

#include <string>
#include <string_view>

// The one place where texts cross between UTF-16 (every text in memory) and UTF-8 (files,
// paths, OS calls). Invalid input never fails: each bad sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
