/*
 * Checks the settings helpers against tables of cases: the data, ini and log folders derived from
 * HOME, the application name taken from argument zero, the version and file-size lookups, the
 * padding and enclosing of strings, and the character scrambling of Crypt. Tests that change HOME
 * or write files use a TTemporaryHome, so the environment is restored afterwards.
 */
#include "settings/KolvexUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/CommandLine.h"
#include "platform/TextConversion.h"
#include "support/TemporaryHome.h"

namespace {

TEST(KolvexUtils, FolderPathsFollowHome) {
  TTemporaryHome home;  // restores HOME afterwards
  struct Case {
    const char* home;  // nullptr: unset
    const char16_t* dataPath;
  };
  // A trailing slash on HOME is not doubled. An empty HOME behaves like an unset one: both give
  // the root-level "/kolvex/".
  for (const Case& c : {Case{"/home/anna", u"/home/anna/kolvex/"}, Case{"/home/anna/", u"/home/anna/kolvex/"},
                        Case{"", u"/kolvex/"}, Case{nullptr, u"/kolvex/"}}) {
    c.home != nullptr ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    EXPECT_EQ(GetKolvexDataPath(), c.dataPath);
    EXPECT_EQ(GetKolvexIniPath(), std::u16string(c.dataPath) + u"ini/");
    EXPECT_EQ(GetKolvexLogPath(), std::u16string(c.dataPath) + u"log/");
  }
}

TEST(KolvexUtils, ApplicationNameIsArgumentZeroWithoutFolderAndExtension) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"/usr/bin/KolvexMiniClient", u"KolvexMiniClient"},
      {u"./client.app.bin", u"client.app"},
      {u"/opt/k.d/client", u"client"},
      {u"/opt/.hidden", u""},
      {u"plain", u"plain"},
      {u"", u""},
  };
  // Only the last extension is cut, and only from the name part: "client.app.bin" keeps
  // "client.app", the dot in "k.d" is ignored, and a name that is all extension (".hidden") gives
  // "". The second argument shows that later arguments have no effect.
  for (const auto& [argument, name] : cases) {
    SetApplicationArguments({argument, u"-server:x"});
    EXPECT_EQ(GetApplicationName(), name) << Utf16ToUtf8(argument);
  }
}

TEST(KolvexUtils, VersionIsTheSameWhateverTheFileName) {
  const std::u16string version = GetApplicationVersionString();
  EXPECT_FALSE(version.empty());
  // The version belongs to the running application, so any path, even a missing or empty one,
  // gives the same string.
  EXPECT_EQ(GetFileVersionString(u"/no/such/file"), version);
  EXPECT_EQ(GetFileVersionString(u""), version);
}

TEST(KolvexUtils, FileSizeIsZeroForMissingAndEmptyFilesAndSixtyFourBitsWide) {
  TTemporaryHome home;
  const std::string empty = home.Path() + "/empty";
  const std::string large = home.Path() + "/large";
  WriteTestFile(empty, "");
  EXPECT_EQ(GetFileSize(Utf8ToUtf16(home.Path() + "/missing")), 0);
  EXPECT_EQ(GetFileSize(Utf8ToUtf16(empty)), 0);
  const int file = ::open(large.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(file, 0);
  // 5 << 30 is 5368709120 bytes, more than the 4294967295 that 32 bits hold, so a truncated size
  // would show.
  const off_t fiveGiB = off_t{5} << 30;
  ASSERT_EQ(::ftruncate(file, fiveGiB), 0);  // sparse: takes no space
  ::close(file);
  EXPECT_EQ(GetFileSize(Utf8ToUtf16(large)), fiveGiB);
}

TEST(KolvexUtils, PaddingAndEnclosing) {
  struct Case {
    std::u16string text;
    char16_t fill;
    std::uint8_t length;
    bool padLeft;
    std::u16string result;
  };
  // Text longer than the length is cut to its first characters whichever side pads. Otherwise the
  // fill goes after the text, or before it with padLeft, so "7" becomes "007".
  const Case cases[] = {
      {u"1.0.0", u' ', 12, false, u"1.0.0       "},
      {u"12345678901234", u' ', 12, false, u"123456789012"},
      {u"12345678901234", u' ', 12, true, u"123456789012"},
      {u"abc", u' ', 0, false, u""},
      {u"7", u'0', 3, true, u"007"},
      {u"7", u'0', 3, false, u"700"},
      {u"", u'-', 2, false, u"--"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadStringWithChar(c.text, c.fill, c.length, c.padLeft), c.result);
    if (c.fill == u' ' && !c.padLeft) {
      EXPECT_EQ(PadString(c.text, c.length), c.result);
    }
  }
  // The length is a std::uint8_t, so 255 is the largest a caller can ask for.
  EXPECT_EQ(PadString(u"x", 255).size(), 255u);
  EXPECT_EQ(EncapString(u"", u"|"), u"||");
  EXPECT_EQ(EncapString(u"1.0", u"|"), u"|1.0|");
}

TEST(KolvexUtils, CryptKeepsTheLowByteScrambled) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"", u""},
      {u"abc", u"\u00FF\u00FC\u00FD"},
      {u"\u009E", std::u16string(1, u'\0')},       // the constant itself becomes 0
      {u"\u20AC", u"\u0032"},                      // the high byte is dropped
      {u"\U0001F600", u"\u00A3\u009E"},            // each surrogate half alone
  };
  for (const auto& [text, scrambled] : cases) {
    EXPECT_EQ(Crypt(text), scrambled);
  }
  // Crypt undoes itself for characters up to 255. The last case shows that the high byte of a
  // wider character is lost for good.
  const std::u16string latin1 = u"Gr\u00FC\u00DFe \u00FF\u0001";
  EXPECT_EQ(Crypt(Crypt(latin1)), latin1);
  EXPECT_EQ(Crypt(Crypt(u"a\u20ACb")), u"a\u00ACb") << "above 255 only the low byte comes back";
}

}  // namespace
