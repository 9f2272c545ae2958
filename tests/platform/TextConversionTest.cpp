/*
 * Tests the conversions between UTF-8, UTF-16, Windows-1252 and system path bytes. Strict UTF-8
 * turns each malformed sequence into U+FFFD, and the mixed reader decides line by line between
 * UTF-8 and Windows-1252. System paths keep their non-UTF-8 bytes as U+DCxx surrogates, so they
 * convert back unchanged.
 */
#include "platform/TextConversion.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversion, RoundTripsEveryPlane) {
  const std::u16string text = u"a\u00E9\u20AC\U0001F600z";
  // The four characters need one, two, three and four UTF-8 bytes, so every length of sequence is
  // checked; U+1F600 is a surrogate pair in the UTF-16 text.
  EXPECT_EQ(Utf16ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

TEST(TextConversion, InvalidInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // Each malformed sequence gives one U+FFFD: a byte that never occurs in UTF-8, a lead byte cut
  // off by the end, an overlong form, an encoded surrogate, and a lead byte whose follower is
  // missing, where the following x is kept.
  for (const Case& c : {Case{"\xFF", u"\uFFFD"}, Case{"a\xC3", u"a\uFFFD"}, Case{"\xC0\xAF", u"\uFFFD"},
                        Case{"\xED\xA0\x80", u"\uFFFD"}, Case{"\xE2\x82x", u"\uFFFDx"}}) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx") << "a lone surrogate";
}

// Each line is UTF-8 when it is valid UTF-8 and Windows-1252 as a whole when it is not, whatever
// the lines around it are.
TEST(TextConversion, EachLineReadsAsUtf8OrWholeAsWindows1252) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"one stray byte in a UTF-8 comment", "; edited in caf\xE9\ntag data=Zo\xC3\xAB Gr\xC3\xBCnwald\n",
       u"; edited in caf\u00E9\ntag data=Zo\u00EB Gr\u00FCnwald\n"},
      {"a Windows-1252 file whose letters also form UTF-8 (\xDC\x96)",
       "[general]\r\ntag data=Zo\xEB GR\xDC\x96WALD\r\n", u"[general]\r\ntag data=Zo\u00EB GR\u00DC\u2013WALD\r\n"},
      {"mixed lines, ended by LF, CR or nothing", "a=\xC3\xA9\nb=\xE9\rc=\xE2\x82\xAC\n\x80",
       u"a=\u00E9\nb=\u00E9\rc=\u20AC\n\u20AC"},
      {"a valid sequence on a line that is no UTF-8", "\xE9\xC3\xA9", u"\u00E9\u00C3\u00A9"},
      {"a cut sequence at the end", "\xE2\x82\xAC\xE2\x82", u"\u00E2\u201A\u00AC\u00E2\u201A"},
      {"an overlong form and a surrogate", "\xC0\xAF\n\xED\xA0\x80", u"\u00C0\u00AF\n\u00ED\u00A0\u20AC"},
      {"a U+FFFD of the text's own", "\xEF\xBF\xBD\n\x80", u"\uFFFD\n\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80\n\xFF", u"\U0001F600\n\u00FF"},
      {"the bytes Windows-1252 leaves undefined", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8OrWindows1252ToUtf16(c.bytes), c.text) << c.name;
  }
}

TEST(TextConversion, SystemPathsKeepEveryByte) {
  const std::string path = "/home/h\xE9me/\xFF\xC3/k\xC3\xA9";
  const std::u16string text = SystemPathToUtf16(path);
  // A byte b from a stretch that is no UTF-8 becomes U+DC00 + b, so E9 gives U+DCE9, while the
  // valid C3 A9 still reads as U+00E9.
  EXPECT_EQ(text, u"/home/h\xDCE9me/\xDCFF\xDCC3/k\u00E9");
  EXPECT_EQ(Utf16ToSystemPath(text), path);
  EXPECT_EQ(Utf16ToSystemPath(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80") << "text is UTF-8";
  EXPECT_EQ(Utf16ToSystemPath(u"\xD800"), "\xEF\xBF\xBD") << "any other lone surrogate";
}

}  // namespace
