/*
 * Converts text between UTF-8 and UTF-16 with one decoding loop and one encoding loop, written out
 * by hand. The public functions differ only in the callback that handles a bad UTF-8 sequence or a
 * lone surrogate. Ordinary text gets U+FFFD there. Paths get one surrogate per byte and the same
 * byte back. The mixed reader gets a flag that makes the whole line fall back to Windows-1252.
 */
#include "platform/TextConversion.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/Windows1252.h"

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
  } else {
    // Standard surrogate split: for U+1F600 the offset is 0xF600, so the high unit is 0xD800 +
    // 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    // For U+00E9 this gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
}

// Decodes UTF-8 onto the end of `out`; `invalid` appends what stands for one invalid sequence of
// bytes.
template <class TInvalid>
void AppendDecodedUtf8(std::u16string& out, std::string_view text, TInvalid invalid) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    // A lead byte that fits no pattern, such as a stray continuation byte or 0xF8 and above,
    // leaves length at 0. That byte alone is then reported invalid.
    if (lead < 0x80) {
      length = 1, codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    }
    std::size_t used = 1;
    // A sequence cut short by a non-continuation byte or by the end of the text stops here. The
    // next round then starts at the byte that broke it, so that byte is not swallowed.
    while (used < length && i + used < text.size() &&
           (static_cast<unsigned char>(text[i + used]) & 0xC0) == 0x80) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + used]) & 0x3F);
      ++used;
    }
    // Rejects overlong forms (C0 80 gives 0, below its minimum 0x80), surrogate code points (ED A0
    // 80 gives 0xD800) and values above U+10FFFF (F4 90 80 80 gives 0x110000).
    const bool valid = length > 0 && used == length && codePoint >= minimum && codePoint <= 0x10FFFF &&
                       !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    if (valid) {
      AppendUtf16(out, codePoint);
    } else {
      // The callback gets exactly the bytes consumed. Every one of them is 0x80 or above, because
      // an ASCII byte always decodes.
      invalid(out, text.substr(i, used));
    }
    i += used;
  }
}

template <class TInvalid>
std::u16string DecodeUtf8(std::string_view text, TInvalid invalid) {
  std::u16string out;
  // Enough room for any input, since each UTF-8 sequence yields no more UTF-16 units than it has
  // bytes.
  out.reserve(text.size());
  AppendDecodedUtf8(out, text, invalid);
  return out;
}

// Encodes UTF-8; `loneSurrogate` appends what stands for a surrogate without its partner.
template <class TLoneSurrogate>
std::string EncodeUtf8(std::u16string_view text, TLoneSurrogate loneSurrogate) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Rejoins a pair: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      loneSurrogate(out, static_cast<char16_t>(unit));
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

// A byte of a path that is no UTF-8 travels as the lone surrogate U+DC80 to U+DCFF, which no
// valid UTF-8 decodes to, so the path comes back byte for byte.
constexpr char16_t PathByteSurrogate = 0xDC00;

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  return DecodeUtf8(text, [](std::u16string& out, std::string_view) { out.push_back(ReplacementCharacter); });
}

std::u16string Utf8OrWindows1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // CR and LF are single bytes in both encodings and never part of a UTF-8 sequence.
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size() - 1) + 1;
    const std::string_view line = text.substr(0, end);
    const std::size_t lineStart = out.size();
    bool valid = true;
    AppendDecodedUtf8(out, line, [&valid](std::u16string&, std::string_view) { valid = false; });
    if (!valid) {
      // Drops whatever the decoder already appended for this line, valid characters included.
      out.resize(lineStart);
      out += Windows1252ToUtf16(line);
    }
    text.remove_prefix(end);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  return EncodeUtf8(text, [](std::string& out, char16_t) { AppendUtf8(out, ReplacementCharacter); });
}

std::u16string SystemPathToUtf16(std::string_view path) {
  return DecodeUtf8(path, [](std::u16string& out, std::string_view bytes) {
    for (const char byte : bytes) {
      out.push_back(static_cast<char16_t>(PathByteSurrogate | static_cast<unsigned char>(byte)));
    }
  });
}

std::string Utf16ToSystemPath(std::u16string_view path) {
  return EncodeUtf8(path, [](std::string& out, char16_t unit) {
    // Only U+DC80 to U+DCFF came from path bytes. Any other lone surrogate has no byte to return
    // to.
    if (unit >= PathByteSurrogate + 0x80 && unit <= PathByteSurrogate + 0xFF) {
      out.push_back(static_cast<char>(unit & 0xFF));
    } else {
      AppendUtf8(out, ReplacementCharacter);
    }
  });
}

// Taking the message as UTF-8 means bytes in another encoding become U+FFFD rather than failing.
std::u16string SystemErrorText(int error) { return Utf8ToUtf16(std::system_category().message(error)); }
