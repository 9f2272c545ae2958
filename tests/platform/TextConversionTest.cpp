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

TEST(TextConversion, SystemPathsKeepEveryByte) {
  const std::string path = "/home/h\xE9me/\xFF\xC3/k\xC3\xA9";
  const std::u16string text = SystemPathToUtf16(path);
  EXPECT_EQ(text, u"/home/h\xDCE9me/\xDCFF\xDCC3/k\u00E9");
  EXPECT_EQ(Utf16ToSystemPath(text), path);
  EXPECT_EQ(Utf16ToSystemPath(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80") << "text is UTF-8";
  EXPECT_EQ(Utf16ToSystemPath(u"\xD800"), "\xEF\xBF\xBD") << "any other lone surrogate";
}

}  // namespace
