/*
 * Table test of FindCmdLineSwitch. A parameter matches when it is "-" followed by the name,
 * compared with only ASCII letters folded. The rest of the parameter, less one leading ":", is the
 * value. The first matching parameter wins. The following parameter is never taken as a value.
 * When nothing matches, the value comes back empty.
 */
#include <gtest/gtest.h>

#include "platform/CmdLineSwitch.h"

namespace {

// One row: the parameters, the switch name looked for, and the expected result and value.
struct TSwitchCase {
  TCmdLineParams Params;
  std::u16string Name;
  bool Found;
  std::u16string Value;
};

}  // namespace

TEST(CmdLineSwitch, MatchesByPrefixIgnoringCaseWithTheValueAppended) {
  // "-language::es" yields ":es" because only one colon is dropped. "-hel" fails because the
  // parameter must hold the whole name. "/server:a" fails because only "-" starts a switch.
  const TSwitchCase cases[] = {
      {{u"-?"}, u"?", true, u""},
      {{u"-HELP"}, u"help", true, u""},
      {{u"-helpme"}, u"help", true, u"me"},
      {{u"/help"}, u"help", false, u""},
      {{u"--help"}, u"help", false, u""},
      {{u"-hel"}, u"help", false, u""},
      {{u"-"}, u"?", false, u""},
      {{u"help"}, u"help", false, u""},
      {{u"-language:es"}, u"language", true, u"es"},
      {{u"-Language:ES"}, u"language", true, u"ES"},
      {{u"-languagees"}, u"language", true, u"es"},
      {{u"-language::es"}, u"language", true, u":es"},
      {{u"-language:"}, u"language", true, u""},
      // The next parameter is never a value.
      {{u"-language", u"es"}, u"language", true, u""},
      {{u"-server", u"10.1.2.3"}, u"server", true, u""},
      {{u"-server:10.1.2.3"}, u"server", true, u"10.1.2.3"},
      {{u"-AllowDetailsStorage"}, u"allowdetailsstorage", true, u""},
      // The first match wins.
      {{u"-language:de", u"-language:es"}, u"language", true, u"de"},
      {{u"x", u"/server:a", u"-server:b"}, u"server", true, u"b"},
      {{}, u"server", false, u""},
      // Only ASCII letters fold: a Turkish dotted capital I is not an i.
      {{u"-\u0130anguage"}, u"ianguage", false, u""},
      {{u"-spr\u00e1ch:\u00fc"}, u"SPR\u00e1CH", true, u"\u00fc"},
  };
  for (const TSwitchCase& c : cases) {
    // Preset so that the rows expecting an empty value prove that a miss clears it.
    std::u16string value = u"left over";
    const bool found = FindCmdLineSwitch(c.Params, c.Name, value);
    // The row's index in the table identifies the failing case.
    EXPECT_EQ(found, c.Found) << "switch #" << (&c - cases);
    EXPECT_EQ(value, c.Value) << "switch #" << (&c - cases);
  }
}
