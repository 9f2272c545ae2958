/*
 * Checks ShownDocumentName by exact results: each name comes back between a first-strong isolate
 * and its pop, with unmatched pops dropped, open isolates closed, line breaks made spaces, and
 * names longer than MaxShownDocumentNameUnits cut at a character's end with an ellipsis.
 */
#include "ui/ShownDocumentName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// First-strong isolate, pop directional isolate and horizontal ellipsis; every expected result is
// Isolate + Shown + Pop.
const std::u16string Isolate = u"\u2068";
const std::u16string Pop = u"\u2069";
const std::u16string Ellipsis = u"\u2026";

std::u16string Repeated(std::u16string_view text, std::size_t times) {
  std::u16string repeated;
  for (std::size_t i = 0; i < times; ++i) {
    repeated += text;
  }
  return repeated;
}

TEST(ShownDocumentName, IsAnIsolatedRunThatNothingInTheNameCanEndEarly) {
  struct TCase {
    const char* Name;
    std::u16string DocumentName;
    std::u16string Shown;  // between the isolate and its pop
  };
  const TCase cases[] = {
      {"plain", u"report.pdf", u"report.pdf"},
      {"empty", u"", u""},
      {"override, embedding and marks stay", u"a\u202Eb\u202Bc\u202Cd\u200Fe", u"a\u202Eb\u202Bc\u202Cd\u200Fe"},
      {"balanced isolates stay", u"\u2067ab\u2069\u2066c\u2069", u"\u2067ab\u2069\u2066c\u2069"},
      {"a pop without its isolate is left out", u"a\u2069\u202Eb\u2069", u"a\u202Eb"},
      {"open isolates are closed at the end", u"\u2067a\u2068b\u2066", u"\u2067a\u2068b\u2066\u2069\u2069\u2069"},
      {"every line break becomes a space", u"a\nb\rc\x0B\x0C\x1C\x1D\x1E\x85\u2028\u2029d",
       u"a b c        d"},
      {"a tab stays", u"a\tb", u"a\tb"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ShownDocumentName(c.DocumentName), Isolate + c.Shown + Pop) << c.Name;
  }
}

TEST(ShownDocumentName, ALongNameIsCutAtTheEndOfACharacterAndEllipsised) {
  constexpr std::size_t bound = MaxShownDocumentNameUnits;
  // head fills bound - 1 units, so a two-unit character after it would end one past the bound and
  // is left out whole, giving head and the ellipsis.
  const std::u16string head(bound - 1, u'a');
  // A single letter longer than the bound cannot be kept whole, so it is cut inside, exactly at
  // the bound.
  const std::u16string giantLetter = u"a" + std::u16string(1'000'000, u'\u0301');
  // A letter with combining marks outside the basic plane: the bound falls inside a pair.
  const std::u16string giantLetterWidePairs = u"a" + Repeated(u"\U0001D167", bound);
  struct TCase {
    const char* Name;
    std::u16string DocumentName;
    std::u16string Shown;
  };
  // In the last case U+2067 and bound - 1 letters fill the bound, and the added pop comes before
  // the ellipsis.
  const TCase cases[] = {
      {"exactly at the bound", std::u16string(bound, u'a'), std::u16string(bound, u'a')},
      {"one beyond", std::u16string(bound + 1, u'a'), std::u16string(bound, u'a') + Ellipsis},
      {"a letter and its mark stay together", head + u"e\u0301tail", head + Ellipsis},
      {"a pair is not split", head + u"\U0001F600tail", head + Ellipsis},
      {"one letter longer than the bound", giantLetter, giantLetter.substr(0, bound) + Ellipsis},
      {"nor is a pair inside such a letter", giantLetterWidePairs, giantLetterWidePairs.substr(0, bound - 1) + Ellipsis},
      {"an isolate open at the cut is closed", u"\u2067" + std::u16string(bound, u'a'),
       u"\u2067" + std::u16string(bound - 1, u'a') + Pop + Ellipsis},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ShownDocumentName(c.DocumentName), Isolate + c.Shown + Pop) << c.Name;
  }
}

}  // namespace
