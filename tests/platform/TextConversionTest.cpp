#include "platform/TextConversion.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversion, RoundTripsEveryPlane) {
  const std::u16string text = u"a\u00E9\u20AC\U0001F600z";
  EXPECT_EQ(Utf16ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

TEST(TextConversion, InvalidInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  for (const Case& c : {Case{"\xFF", u"\uFFFD"}, Case{"a\xC3", u"a\uFFFD"}, Case{"\xC0\xAF", u"\uFFFD"},
                        Case{"\xED\xA0\x80", u"\uFFFD"}, Case{"\xE2\x82x", u"\uFFFDx"}}) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx") << "a lone surrogate";
}

// Valid UTF-8 stays UTF-8 around bytes from an 8-bit editor, each of which reads as Windows-1252.
TEST(TextConversion, StrayBytesAmongUtf8ReadAsWindows1252) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"a Latin-1 byte among UTF-8", "Zo\xC3\xAB Gr\xC3\xBCnwald; caf\xE9", u"Zo\u00EB Gr\u00FCnwald; caf\u00E9"},
      {"a stray byte right before a sequence", "\xE9\xC3\xA9", u"\u00E9\u00E9"},
      {"a lead byte with a continuation byte and no more", "\xE9\xA9x", u"\u00E9\u00A9x"},
      {"a cut sequence at the end", "\xE2\x82\xAC\xE2\x82", u"\u20AC\u00E2\u201A"},
      {"an overlong form and a surrogate", "\xC0\xAF\xED\xA0\x80", u"\u00C0\u00AF\u00ED\u00A0\u20AC"},
      {"a U+FFFD of the text's own", "\xEF\xBF\xBD\x80", u"\uFFFD\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80\xFF", u"\U0001F600\u00FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8OrWindows1252ToUtf16(c.bytes), c.text) << c.name;
  }
}

TEST(TextConversion, SystemPathsKeepEveryByte) {
  const std::string path = "/home/h\xE9me/\xFF\xC3/k\xC3\xA9";
  const std::u16string text = SystemPathToUtf16(path);
  EXPECT_EQ(text, u"/home/h\xDCE9me/\xDCFF\xDCC3/k\u00E9");
  EXPECT_EQ(Utf16ToSystemPath(text), path);
  EXPECT_EQ(Utf16ToSystemPath(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80") << "text is UTF-8";
  EXPECT_EQ(Utf16ToSystemPath(u"\xD800"), "\xEF\xBF\xBD") << "any other lone surrogate";
}

}  // namespace
