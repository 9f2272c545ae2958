/*
 * Tests Utf16ToWindows1252 and Windows1252ToUtf16: each of the 256 bytes maps to one character and
 * back, and characters outside the code page become '?'.
 */
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, MapsTheCodePageBothWays) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"abc", "abc"},
      {u"\u00E9\u00FF\u00A0", "\xE9\xFF\xA0"},
      {u"\u20AC\u0160\u0178", "\x80\x8A\x9F"},
      {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // undefined bytes stand for themselves
      {std::u16string(1, u'\0'), std::string(1, '\0')},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(Utf16ToWindows1252(text), bytes);
    EXPECT_EQ(Windows1252ToUtf16(bytes), text);
  }
  std::string every;
  for (int byte = 0; byte < 256; ++byte) {
    every.push_back(static_cast<char>(byte));
  }
  EXPECT_EQ(Utf16ToWindows1252(Windows1252ToUtf16(every)), every);
}

TEST(Windows1252, UnrepresentableCharactersBecomeQuestionMarks) {
  // U+0080 and U+009E become '?' because bytes 0x80 and 0x9E stand for other characters, whereas
  // undefined bytes such as 0x81 map to themselves.
  EXPECT_EQ(Utf16ToWindows1252(u"\u0080\u009E\u4E2D\u0100"), "????");
  EXPECT_EQ(Utf16ToWindows1252(u"\U0001F600"), "??") << "each half of a surrogate pair";
}

}  // namespace
