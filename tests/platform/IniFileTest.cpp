/*
 * Tests TMemIniFile, an in-memory image of an ini file. Each fixture case writes raw bytes into a
 * fresh temporary home and loads them. It then edits through the Write methods and compares
 * Image() with the exact expected text, then calls UpdateFile and reads the file back. The cases
 * cover layout kept on rewrite, case-insensitive lookup where the first duplicate wins, and
 * integer and boolean parsing. They also cover encoding detection, the owner-only mode of written
 * files, messages naming the file, the text-length bound and EditIniFile's write-back when the
 * edit throws.
 */
#include "platform/IniFile.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/KolvexException.h"
#include "platform/TextConversion.h"
#include "support/FailsNaming.h"
#include "support/TemporaryHome.h"

namespace {

// Every image starts with this UTF-8 mark whether or not the loaded file had it, so each expected
// image below begins with it.
const std::string Bom = "\xEF\xBB\xBF";

class IniFile : public ::testing::Test {
protected:
  TTemporaryHome Home;
  // Members initialise in declaration order, so Home exists before its path is read here;
  // declaring FileName first would read an unconstructed Home.
  std::string FileName = Home.Path() + "/test.ini";

  // Writes the content as raw bytes, then loads a fresh image from that path, so a later
  // UpdateFile rewrites the same file.
  TMemIniFile Load(const std::string& content) {
    WriteTestFile(FileName, content);
    return TMemIniFile(Utf8ToUtf16(FileName));
  }
};

// The image keeps the file's layout; each case then writes "k=new" into the section "general".
TEST_F(IniFile, KeepsTheLayoutAndWhatItDoesNotKnow) {
  struct Case {
    const char* name;
    std::string file;
    std::string image;
  };
  // The expected images show the rules the writer keeps. Blanks around key and value go, and the
  // key ends at the first "=". Lines end in a single LF. A section that does not end in a blank
  // line gets one, and a new key follows the section's last key. Only the first matching key of
  // the first matching section is replaced.
  const Case cases[] = {
      {"missing BOM, CR LF, blanks around key and value", "[general]\r\n  k1 = v = w  \r\nK2=\r\n",
       Bom + "[general]\nk1=v = w\nK2=\nk=new\n\n"},
      {"a section line keeps its spelling", "[ General ]\nk=old\n", Bom + "[ General ]\nk=new\n\n"},
      {"comment lines stay as they are, also with \"=\"", "[general]\n; k = commented\n  # k=x \nk=old\n",
       Bom + "[general]\n; k = commented\n  # k=x \nk=new\n\n"},
      {"blank lines between and inside sections stay, a new key goes before them",
       "[general]\nx=1\n\n\n[b]\n\ny=2\n", Bom + "[general]\nx=1\nk=new\n\n\n[b]\n\ny=2\n\n"},
      {"text lines and lines before the first section", "; top\n\n[general]\nno equals sign\n",
       Bom + "; top\n\n[general]\nno equals sign\nk=new\n\n"},
      {"BOM kept once", Bom + "[general]\nk=v\n", Bom + "[general]\nk=new\n\n"},
      {"duplicate sections and keys survive", "[general]\nk=1\nk=2\n[GENERAL]\nk=3\n",
       Bom + "[general]\nk=new\nk=2\n\n[GENERAL]\nk=3\n\n"},
      {"lone CR ends a line", "[general]\rk=v\r", Bom + "[general]\nk=new\n\n"},
      {"a new section goes to the end", "[a]\nx=1", Bom + "[a]\nx=1\n\n[general]\nk=new\n\n"},
  };
  // Each case is checked twice: the image after the edit, and the image of the file UpdateFile
  // wrote, so the writer's output must parse back to itself.
  for (const Case& c : cases) {
    TMemIniFile ini = Load(c.file);
    ini.WriteString(u"general", u"k", u"new");
    EXPECT_EQ(ini.Image(), c.image) << c.name;
    ini.UpdateFile();
    EXPECT_EQ(TMemIniFile(Utf8ToUtf16(FileName)).Image(), c.image) << c.name << ": read back unchanged";
  }
  TMemIniFile ini = Load("[general]\n; k = commented\n");
  EXPECT_FALSE(ini.ValueExists(u"general", u"; k")) << "a comment is no key";
}

TEST_F(IniFile, FindsSectionsAndKeysWhateverTheirCase) {
  // [a] and [A] name the same section, so only the first is searched and j in the second is never
  // found; k appears twice in the first.
  TMemIniFile ini = Load("[Connection]\nSERVER Address=host\n[a]\nk=1\nk=2\n[A]\nj=3\n");
  EXPECT_TRUE(ini.ValueExists(u"connection", u"server address"));
  EXPECT_EQ(ini.ReadString(u"CONNECTION", u"server ADDRESS", u"x"), u"host");
  EXPECT_EQ(ini.ReadString(u"a", u"k", u"x"), u"1") << "the first of duplicate keys counts";
  EXPECT_FALSE(ini.ValueExists(u"a", u"j")) << "only the first of duplicate sections counts";
  EXPECT_FALSE(ini.ValueExists(u"connection", u"missing"));
  EXPECT_EQ(ini.ReadString(u"nowhere", u"k", u"default"), u"default");
}

TEST_F(IniFile, WritesKeysInPlaceAtTheSectionEndOrInANewSection) {
  TMemIniFile ini = Load("[CONNECTION]\nSERVER ADDRESS=old\nother=1\n[general]\nx=1\n");
  // The key line takes the spelling passed here, "server address" in lower case, while the section
  // line keeps "[CONNECTION]".
  ini.WriteString(u"connection", u"server address", u"new");
  ini.WriteString(u"connection", u"added", u"2");
  // No section debug exists, so it is appended after all the others; WriteBool then stores true as
  // 1.
  ini.WriteInteger(u"debug", u"n", -5);
  ini.WriteBool(u"debug", u"b", true);
  // Both the CR and the LF become a blank, giving "a  b", so a value cannot split its line.
  ini.WriteString(u"general", u"text", u"a\r\nb");
  EXPECT_EQ(ini.Image(), Bom +
                             "[CONNECTION]\nserver address=new\nother=1\nadded=2\n\n"
                             "[general]\nx=1\ntext=a  b\n\n"
                             "[debug]\nn=-5\nb=1\n\n");
}

TEST_F(IniFile, ReadsIntegersAndBooleansInTheirForms) {
  struct Case {
    const char* value;
    std::int32_t integer;  // read with default 3000
    bool boolean;          // read with default false
  };
  // An integer may carry a sign and a hex prefix 0x, $ or x in any case, and must fit 32 bits once
  // signed: -0x80000000 gives the minimum while 0x80000000 gives the default. ReadBool is false
  // for 0 and true for any other integer, so "true" and "abc" give the default false.
  const Case cases[] = {
      {"", 3000, false},          {"abc", 3000, false},         {"true", 3000, false},
      {"0x1F4", 500, true},       {"$1F4", 500, true},          {"x1f4", 500, true},
      {"X1F4", 500, true},        {"0X1f4", 500, true},         {"-$1F4", -500, true},
      {"-5", -5, true},           {"+7", 7, true},              {"007", 7, true},
      {"0", 0, false},            {"2", 2, true},               {"-1", -1, true},
      {"2147483647", 2147483647, true},      {"-2147483648", -2147483647 - 1, true},
      {"2147483648", 3000, false},           {"-2147483649", 3000, false},
      {"99999999999999999999", 3000, false}, {"0x7FFFFFFF", 2147483647, true},
      {"0x80000000", 3000, false},           {"-0x80000000", -2147483647 - 1, true},
      {"0x", 3000, false},        {"$", 3000, false},           {"-", 3000, false},
      {"1.5", 3000, false},       {"5 5", 3000, false},         {"0x1G", 3000, false},
  };
  for (const Case& c : cases) {
    TMemIniFile ini = Load(std::string("[s]\nk=") + c.value + "\n");
    EXPECT_EQ(ini.ReadInteger(u"s", u"k", 3000), c.integer) << c.value;
    EXPECT_EQ(ini.ReadBool(u"s", u"k", false), c.boolean) << c.value;
  }
  TMemIniFile ini = Load("[s]\nk=yes\n");
  EXPECT_TRUE(ini.ReadBool(u"s", u"k", true)) << "a value that is no integer gives the default";
  EXPECT_FALSE(ini.ReadBool(u"s", u"missing", false));
}

TEST_F(IniFile, ReadsOtherEncodingsWithoutLosingCharacters) {
  EXPECT_EQ(Load(Bom + "[s]\nk=\xC3\xA9\xEF\xBF\xBD\n").ReadString(u"s", u"k", u""), u"\u00E9\uFFFD");
  // Without the mark, a file that is not valid UTF-8 is read byte by byte as Windows-1252; with
  // the mark, an invalid byte becomes U+FFFD on its own and its neighbours still decode.
  EXPECT_EQ(Load("[s]\nk=caf\xE9\n").ReadString(u"s", u"k", u""), u"caf\u00E9") << "not UTF-8: Windows-1252";
  EXPECT_EQ(Load("[s]\nk=\xEF\xBF\xBD\n").ReadString(u"s", u"k", u""), u"\uFFFD") << "a U+FFFD of the file's own";
  EXPECT_EQ(Load(Bom + "[s]\nk=\xC3\xA9\xE9x\xE2\x82\xAC\n").ReadString(u"s", u"k", u""), u"\u00E9\uFFFDx\u20AC")
      << "with the UTF-8 mark a stray byte stands alone";
  // The marks FF FE and FE FF select UTF-16 little- and big-endian; the explicit length 16 keeps
  // the embedded zero bytes.
  EXPECT_EQ(Load(std::string("\xFF\xFE[\0s\0]\0\n\0k\0=\0\xAC\x20", 16)).ReadString(u"s", u"k", u""), u"\u20AC");
  EXPECT_EQ(Load(std::string("\xFE\xFF\0[\0s\0]\0\n\0k\0=\x20\xAC", 16)).ReadString(u"s", u"k", u""), u"\u20AC");
}

TEST_F(IniFile, MissingFileGivesAnEmptyImageAndUpdateWritesItOwnerOnly) {
  // A missing file is no error: the image holds only the mark until something is written.
  TMemIniFile ini(Utf8ToUtf16(FileName));
  EXPECT_EQ(ini.Image(), Bom);
  ini.WriteString(u"s", u"k", u"v");
  ini.UpdateFile();
  EXPECT_EQ(ReadTestFile(FileName), Bom + "[s]\nk=v\n\n");
  struct stat status {};
  ASSERT_EQ(::stat(FileName.c_str(), &status), 0);
  // Only the owner's read and write bits are set on the written file.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home.Path()), {}), 1) << "no temporary file left";
}

TEST_F(IniFile, FailuresNameTheFile) {
  std::filesystem::create_directory(FileName);  // a folder cannot be read as a file
  try {
    TMemIniFile ini(Utf8ToUtf16(FileName));
    FAIL() << "a file that cannot be read";
  } catch (const EKolvexException& e) {
    EXPECT_NE(e.Message().find(Utf8ToUtf16(FileName)), std::u16string::npos) << e.what();
  }
  // Here the load succeeds with an empty image and only the write fails, so this covers the
  // message of UpdateFile.
  const std::string inMissingFolder = Home.Path() + "/missing/test.ini";
  TMemIniFile ini(Utf8ToUtf16(inMissingFolder));
  try {
    ini.UpdateFile();
    FAIL() << "a file in a missing folder";
  } catch (const EKolvexException& e) {
    EXPECT_NE(e.Message().find(Utf8ToUtf16(inMissingFolder)), std::u16string::npos) << e.what();
  }
}

// The bound counts the text, so that the client's own rewrite of a file it accepted (UTF-8 with
// the mark, up to three bytes for one Windows-1252 byte) is accepted again; a rewrite that would
// make the text longer than the bound fails and leaves the file as it was.
TEST_F(IniFile, EveryFileWrittenWithinTheBoundReadsAgain) {
  constexpr std::size_t Bound = TMemIniFile::MaximumTextLength;
  const std::string section = "[s]\nk=v\n\n";  // as the image writes it
  // A line of "\x80" (the euro sign, three bytes in UTF-8) before the section, `units` in all.
  const auto fileOf = [&section](std::size_t units) {
    // With the 9-byte section, fileOf(20) gives ten 0x80 bytes, a newline and the section, 20
    // bytes in all.
    return std::string(units - section.size() - 1, '\x80') + "\n" + section;
  };
  for (const std::size_t units : {Bound, Bound - 1}) {
    TMemIniFile ini = Load(fileOf(units));
    EXPECT_EQ(ini.ReadString(u"s", u"k", u""), u"v") << units;
    const std::string image = ini.Image();
    ini.UpdateFile();
    // On disk the file now exceeds the bound while its text does not; the reload below must still
    // accept it.
    ASSERT_GT(ReadTestFile(FileName).size(), 3 * (units - section.size() - 1)) << "grown threefold";
    EXPECT_EQ(TMemIniFile(Utf8ToUtf16(FileName)).Image(), image) << units << ": read again as it was written";
  }

  const std::string atTheBound = fileOf(Bound);
  TMemIniFile ini = Load(atTheBound);
  // The new key line takes the text past the bound, so the write is refused.
  ini.WriteString(u"s", u"added", u"x");
  EXPECT_TRUE(FailsNaming([&] { ini.UpdateFile(); }, FileName, "too large"));
  EXPECT_EQ(ReadTestFile(FileName), atTheBound) << "a rewrite beyond the bound leaves the file as it was";

  // One unit over the bound is refused at load, and the message names the file.
  WriteTestFile(FileName, fileOf(Bound + 1));
  EXPECT_TRUE(FailsNaming([&] { TMemIniFile{Utf8ToUtf16(FileName)}; }, FileName, "too large"));
  std::filesystem::resize_file(FileName, std::uintmax_t{1} << 30);  // sparse: refused before it is read whole
  EXPECT_TRUE(FailsNaming([&] { TMemIniFile{Utf8ToUtf16(FileName)}; }, FileName, "too large"));
}

TEST_F(IniFile, EditWritesBackAlsoWhenTheEditFails) {
  // The edit writes a key and then throws; EditIniFile lets the exception through only after
  // writing the image.
  EXPECT_THROW(EditIniFile(Utf8ToUtf16(FileName),
                           [](TMemIniFile& ini) {
                             ini.WriteString(u"s", u"k", u"v");
                             throw EKolvexException(u"edit failed");
                           }),
               EKolvexException);
  EXPECT_EQ(ReadTestFile(FileName), Bom + "[s]\nk=v\n\n");
}

}  // namespace
