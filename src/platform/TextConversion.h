#pragma once

#include <string>
#include <string_view>

// The one place where texts cross between UTF-16 (every text in memory) and UTF-8 (files,
// paths, OS calls). Invalid input never fails: each bad sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Every valid UTF-8 sequence as UTF-8, and each byte that is part of none as its Windows-1252
// character: text from an editor that mixed in an 8-bit code page keeps all of its characters.
std::u16string Utf8OrWindows1252ToUtf16(std::string_view text);

// Paths are bytes to the system and need not be UTF-8. These two keep every byte: a byte that is
// no UTF-8 becomes the lone surrogate U+DC80 to U+DCFF in memory and the same byte again on the
// way back, so a folder named by such bytes is the folder that is used.
std::u16string SystemPathToUtf16(std::string_view path);
std::string Utf16ToSystemPath(std::u16string_view path);

// The system's own text for an errno value, for failure messages.
std::u16string SystemErrorText(int error);
