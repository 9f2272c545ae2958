/*
 * Maps between UTF-16 and Windows-1252 one unit or byte at a time. Only the bytes 80 to 9F need
 * the table; every other byte keeps its own number.
 */
#include "platform/Windows1252.h"

#include <array>
#include <cstdint>

namespace {

// The characters of the bytes 80 to 9F; every other byte is the character of its own number.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char EncodeUnit(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
    return static_cast<char>(unit);
  }
  // Reverse look-up by linear search; at most 32 comparisons per unit.
  for (std::size_t i = 0; i < HighControlRange.size(); ++i) {
    if (HighControlRange[i] == unit) {
      return static_cast<char>(0x80 + i);
    }
  }
  // Also reached for every unit above 0xFF and for surrogates, so a character outside the BMP
  // becomes two "?" bytes.
  return '?';
}

}  // namespace

std::string Utf16ToWindows1252(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t unit : text) {
    bytes.push_back(EncodeUnit(unit));
  }
  return bytes;
}

std::u16string Windows1252ToUtf16(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    // No byte fails, so this direction never loses anything.
    text.push_back(byte >= 0x80 && byte <= 0x9F ? HighControlRange[byte - 0x80] : static_cast<char16_t>(byte));
  }
  return text;
}
