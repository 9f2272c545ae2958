#pragma once

#include <string>
#include <string_view>

// The 8-bit code page Windows-1252 (Western European), used for the stored tag password.
// A character the code page cannot represent becomes "?"; the five bytes the code page leaves
// undefined (81, 8D, 8F, 90, 9D) stand for the characters of the same number, both ways.
std::string Utf16ToWindows1252(std::u16string_view text);
std::u16string Windows1252ToUtf16(std::string_view bytes);
