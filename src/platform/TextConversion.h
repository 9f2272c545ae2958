#pragma once

#include <string>
#include <string_view>

// The one place where texts cross between UTF-16 (every text in memory) and UTF-8 (files,
// paths, OS calls). Invalid input never fails: each bad sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Decided line by line (a line ends after its LF or CR): a line that is valid UTF-8 reads as
// UTF-8, any other line reads whole as Windows-1252. Text from an editor that works in an 8-bit
// code page keeps its characters also where two of them happen to form a UTF-8 sequence, and one
// such line leaves the UTF-8 lines around it as they are.
std::u16string Utf8OrWindows1252ToUtf16(std::string_view text);

// Paths are bytes to the system and need not be UTF-8. These two keep every byte: a byte that is
// no UTF-8 becomes the lone surrogate U+DC80 to U+DCFF in memory and the same byte again on the
// way back, so a folder named by such bytes is the folder that is used.
std::u16string SystemPathToUtf16(std::string_view path);
std::string Utf16ToSystemPath(std::u16string_view path);

// The system's own text for an errno value, for failure messages.
std::u16string SystemErrorText(int error);
