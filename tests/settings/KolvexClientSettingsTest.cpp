#include "settings/KolvexClientSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/KolvexException.h"
#include "platform/SaveTemporaryFiles.h"
#include "platform/TextConversion.h"
#include "support/FailsNaming.h"
#include "support/LeftBehindSave.h"
#include "support/RefusedFallocate.h"
#include "support/SmallFileSystem.h"
#include "support/TemporaryHome.h"
#include "support/UnprivilegedChild.h"

namespace {

const std::string Bom = "\xEF\xBB\xBF";

const std::string FirstRunFile = Bom +
                                 "[connection]\n"
                                 "server address=127.0.0.1\n"
                                 "\n"
                                 "[general]\n"
                                 "allow user to store tag details=0\n"
                                 "details popup timeout (ms)=3000\n"
                                 "language=\n"
                                 "keep user details=0\n"
                                 "tag data=\n"
                                 "tag password=\n"
                                 "\n";

class KolvexClientSettings : public ::testing::Test {
protected:
  TTemporaryHome Home;
  std::string IniFolder = Home.Path() + "/kolvex/ini";
  std::string IniFile = IniFolder + "/kolvexclient.ini";

  // A new object as the next run of the program would create it.
  TKolvexClientSettings& Restart() {
    FreeKolvexClientSettings();
    return GKolvexClientSettings();
  }
};

mode_t Permissions(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

TEST_F(KolvexClientSettings, FirstRunWritesEveryKeyWithItsDefaultOwnerOnly) {
  const TKolvexClientSettings& settings = GKolvexClientSettings();
  EXPECT_EQ(ReadTestFile(IniFile), FirstRunFile);
  EXPECT_EQ(settings.ServerAddress(), u"127.0.0.1");
  EXPECT_FALSE(settings.KeepUserDetails());
  EXPECT_FALSE(settings.AllowDetailsStorage());
  EXPECT_EQ(settings.DetailsPopupTimeout(), 3000);
  EXPECT_EQ(settings.TagData(), u"");
  EXPECT_EQ(settings.TagPassword(), u"");
  EXPECT_EQ(settings.Language(), u"");
  EXPECT_EQ(&GKolvexClientSettings(), &settings) << "one object";

  EXPECT_EQ(Permissions(Home.Path() + "/kolvex"), 0700u);
  EXPECT_EQ(Permissions(IniFolder), 0700u);
  EXPECT_EQ(Permissions(IniFile), 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(IniFolder), {}), 1) << "no temporary file left";
}

TEST_F(KolvexClientSettings, ReadsEachValueInItsForm) {
  struct Case {
    const char* line;  // in the section "general"
    std::int32_t timeout;
    bool allow;
    bool keep;
  };
  const Case cases[] = {
      {"details popup timeout (ms)=", 3000, false, false},
      {"details popup timeout (ms)=abc", 3000, false, false},
      {"details popup timeout (ms)=0x1F4", 500, false, false},
      {"details popup timeout (ms)=$1F4", 500, false, false},
      {"details popup timeout (ms)=-5", -5, false, false},
      {"details popup timeout (ms)=4294967296", 3000, false, false},
      {"allow user to store tag details=true", 3000, false, false},
      {"allow user to store tag details=2", 3000, true, false},
      {"allow user to store tag details=-1", 3000, true, false},
      {"keep user details=1", 3000, false, true},
  };
  for (const Case& c : cases) {
    WriteTestFile(IniFile, std::string("[general]\n") + c.line + "\n");
    const TKolvexClientSettings& settings = Restart();
    EXPECT_EQ(settings.DetailsPopupTimeout(), c.timeout) << c.line;
    EXPECT_EQ(settings.AllowDetailsStorage(), c.allow) << c.line;
    EXPECT_EQ(settings.KeepUserDetails(), c.keep) << c.line;
    EXPECT_NE(ReadTestFile(IniFile).find(std::string("\n") + c.line + "\n"), std::string::npos)
        << "a value that does not parse stays in the file: " << c.line;
  }
  GKolvexClientSettings().SaveSettings();
  EXPECT_NE(ReadTestFile(IniFile).find("\nallow user to store tag details=0\n"), std::string::npos);
  WriteTestFile(IniFile, "[general]\nallow user to store tag details=2\n");
  Restart().SaveSettings();
  EXPECT_NE(ReadTestFile(IniFile).find("\nallow user to store tag details=1\n"), std::string::npos);
}

TEST_F(KolvexClientSettings, EmptyAndMissingKeys) {
  WriteTestFile(IniFile, "[connection]\nserver address=\n[general]\ntag data=\n");
  EXPECT_EQ(Restart().ServerAddress(), u"") << "an empty value is no missing key";

  WriteTestFile(IniFile, "[connection]\n[general]\nlanguage=es\n");
  const TKolvexClientSettings& settings = Restart();
  EXPECT_EQ(settings.ServerAddress(), u"127.0.0.1");
  EXPECT_EQ(settings.Language(), u"es");
  EXPECT_EQ(settings.TagPassword(), u"");
  EXPECT_EQ(ReadTestFile(IniFile), Bom +
                                       "[connection]\nserver address=127.0.0.1\n\n"
                                       "[general]\nlanguage=es\n"
                                       "allow user to store tag details=0\ndetails popup timeout (ms)=3000\n"
                                       "keep user details=0\ntag data=\ntag password=\n\n");
}

TEST_F(KolvexClientSettings, CapitalsAreFoundAndTheSaveRewritesTheKeyOnly) {
  WriteTestFile(IniFile, "[CONNECTION]\nSERVER ADDRESS = tessaron.example\n");
  TKolvexClientSettings& settings = Restart();
  EXPECT_EQ(settings.ServerAddress(), u"tessaron.example");
  EXPECT_NE(ReadTestFile(IniFile).find("[CONNECTION]\nSERVER ADDRESS=tessaron.example\n"), std::string::npos)
      << "creation writes the file back, with the key as the file spells it";
  settings.SaveSettings();
  EXPECT_NE(ReadTestFile(IniFile).find("[CONNECTION]\nserver address=tessaron.example\n"), std::string::npos);
}

TEST_F(KolvexClientSettings, UnknownSectionsAndKeysSurviveReadsAndSaves) {
  WriteTestFile(IniFile, "[extra]\nfirst=1\n[general]\nmine=2\nlanguage=en\n");
  Restart().SaveSettings();
  Restart().SaveSettings();
  EXPECT_EQ(ReadTestFile(IniFile), Bom +
                                       "[extra]\nfirst=1\n\n"
                                       "[general]\nmine=2\nlanguage=en\n"
                                       "allow user to store tag details=0\ndetails popup timeout (ms)=3000\n"
                                       "keep user details=0\ntag data=\ntag password=\n\n"
                                       "[connection]\nserver address=127.0.0.1\n\n");
}

TEST_F(KolvexClientSettings, SaveAfterTheFileWasDeletedWritesTheUserGroupFirst) {
  TKolvexClientSettings& settings = GKolvexClientSettings();
  settings.SetServerAddress(u"10.0.0.5");
  settings.SetLanguage(u"es");
  std::filesystem::remove(IniFile);
  settings.SaveSettings();
  EXPECT_EQ(ReadTestFile(IniFile), Bom +
                                       "[general]\n"
                                       "keep user details=0\ntag data=\ntag password=\n"
                                       "allow user to store tag details=0\ndetails popup timeout (ms)=3000\n"
                                       "language=es\n\n"
                                       "[connection]\nserver address=10.0.0.5\n\n");
  const std::string first = ReadTestFile(IniFile);
  settings.SaveSettings();
  EXPECT_EQ(ReadTestFile(IniFile), first) << "saving twice changes nothing";
  settings.SaveUserSettings();
  EXPECT_EQ(ReadTestFile(IniFile), first);
}

TEST_F(KolvexClientSettings, SavedValuesComeBackAtTheNextStart) {
  TKolvexClientSettings& settings = GKolvexClientSettings();
  settings.SetKeepUserDetails(true);
  settings.SetAllowDetailsStorage(true);
  settings.SetDetailsPopupTimeout(-7);  // nothing in the client sets it, but the setter stores
  settings.SetTagData(u"  card 7  ");
  settings.SetTagPassword(u"abc");
  settings.SaveSettings();
  EXPECT_NE(ReadTestFile(IniFile).find("\ntag password=//z9\n"), std::string::npos)
      << "scrambled, Windows-1252, Base64";
  // The global group's pass of SaveSettings loads the file again, which drops the blanks; the
  // user group's pass alone shows what is written.
  settings.SaveUserSettings();
  EXPECT_NE(ReadTestFile(IniFile).find("\ntag data=  card 7  \n"), std::string::npos) << "written with its blanks";

  const TKolvexClientSettings& next = Restart();
  EXPECT_TRUE(next.KeepUserDetails());
  EXPECT_TRUE(next.AllowDetailsStorage());
  EXPECT_EQ(next.DetailsPopupTimeout(), -7);
  EXPECT_EQ(next.TagData(), u"card 7") << "read back without its blanks";
  EXPECT_EQ(next.TagPassword(), u"abc");
}

TEST_F(KolvexClientSettings, TagPasswordRoundTrip) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"", u""},
      {u"s3cr3t!", u"s3cr3t!"},
      {u"Gr\u00FC\u00DFe \u00A0\u00FF\u0080", u"Gr\u00FC\u00DFe \u00A0\u00FF\u0080"},
      {u"a\u009Eb", u"a\u009Eb"},          // scrambles to the character 0
      {u"x\u20ACy", u"x\u00ACy"},          // above U+00FF: its low byte comes back
      {u"\u0001", u"\u00A1"},              // scrambles to a character Windows-1252 lacks: "?"
  };
  for (const auto& [password, readBack] : cases) {
    GKolvexClientSettings().SetTagPassword(password);
    GKolvexClientSettings().SaveSettings();
    EXPECT_EQ(Restart().TagPassword(), readBack) << Utf16ToUtf8(password);
  }
  EXPECT_EQ(EncodeTagPassword(u""), u"") << "the empty password is the empty value";
}

// A kept password that would come back changed after a restart would be sent on the user's
// behalf although the user never typed it: such a password is not kept at all.
TEST_F(KolvexClientSettings, AKeptPasswordIsKeptExactlyOrNotAtAll) {
  struct Case {
    const char* name;
    std::u16string password;
    bool kept;
  };
  const Case cases[] = {
      {"Windows-1252 range", u"caf\u00E9 \u00A0\u00FF\u0080~!", true},
      {"empty", u"", true},
      {"control character", u"pw\u0001", false},
      {"U+0100 to U+011F", u"pw\u0101", false},
      {"Cyrillic U+0410 to U+041F", u"\u0410\u041F", false},
      {"above U+00FF", u"x\u20ACy", false},
  };
  std::vector<std::u16string> logged;
  SetLogEntryObserver([&](TLogLevel, std::int32_t, const std::u16string& message) { logged.push_back(message); });
  for (const Case& c : cases) {
    TKolvexClientSettings& settings = Restart();
    EXPECT_EQ(settings.SetUserDetails(true, u"card", c.password), c.kept) << c.name << ": the outcome is reported";
    settings.SaveSettings();
    const TKolvexClientSettings& next = Restart();
    EXPECT_EQ(next.KeepUserDetails(), c.kept) << c.name;
    EXPECT_EQ(next.TagData(), c.kept ? u"card" : u"") << c.name;
    EXPECT_EQ(next.TagPassword(), c.kept ? c.password : u"") << c.name;
    if (!c.kept) {
      EXPECT_NE(ReadTestFile(IniFile).find("keep user details=0\ntag data=\ntag password=\n"), std::string::npos)
          << c.name;
    }
  }
  SetLogEntryObserver({});
  EXPECT_TRUE(logged.empty()) << "the settings report to their caller and log nothing themselves";

  TKolvexClientSettings& settings = Restart();
  EXPECT_TRUE(settings.SetUserDetails(false, u"card", u"pw")) << "not keeping is what was asked";
  EXPECT_FALSE(settings.KeepUserDetails());
  EXPECT_EQ(settings.TagData(), u"") << "an unchecked box forgets the details";
  EXPECT_EQ(settings.TagPassword(), u"");
}

TEST_F(KolvexClientSettings, InvalidBase64IsStillSomePassword) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"!!!", u""}, {"Zg", u"\u00F8"}, {"Zg==garbage", u"\u00F8"}, {"\xC3\xA9", u""}};
  for (const auto& [stored, password] : cases) {
    WriteTestFile(IniFile, std::string("[general]\ntag password=") + stored + "\n");
    EXPECT_EQ(Restart().TagPassword(), password) << stored;
  }
}

TEST_F(KolvexClientSettings, ASymbolicLinkNamedKolvexclientIniStays) {
  const std::string target = Home.Path() + "/shared/mine.ini";
  WriteTestFile(target, "[general]\nlanguage=es\n");
  std::filesystem::create_directories(IniFolder);
  std::filesystem::create_symlink(target, IniFile);
  TKolvexClientSettings& settings = GKolvexClientSettings();
  settings.SetServerAddress(u"10.0.0.5");
  settings.SaveSettings();
  EXPECT_TRUE(std::filesystem::is_symlink(IniFile));
  EXPECT_NE(ReadTestFile(target).find("[connection]\nserver address=10.0.0.5\n"), std::string::npos);
  EXPECT_EQ(Restart().Language(), u"es");
}

TEST_F(KolvexClientSettings, HomeWithOrWithoutTrailingDelimiter) {
  ::setenv("HOME", (Home.Path() + "/").c_str(), 1);
  GKolvexClientSettings();
  EXPECT_EQ(ReadTestFile(IniFile), FirstRunFile);
}

TEST_F(KolvexClientSettings, HomeThatIsNoUtf8IsUsedAsItIs) {
  const std::string home = Home.Path() + "/h\xE9me";
  std::filesystem::create_directory(home);
  ::setenv("HOME", home.c_str(), 1);
  GKolvexClientSettings();
  LogMessage(u"a line");
  FreeLogManager();
  EXPECT_EQ(ReadTestFile(home + "/kolvex/ini/kolvexclient.ini"), FirstRunFile);
  EXPECT_TRUE(std::filesystem::exists(home + "/kolvex/ini/logging.ini"));
  EXPECT_FALSE(std::filesystem::is_empty(home + "/kolvex/log"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home.Path()), {}), 1) << "no sibling folder";
}

TEST_F(KolvexClientSettings, FolderThatCannotBeCreated) {
  const std::string blocked = Home.Path() + "/blocked";
  WriteTestFile(blocked, "a file where the home folder should be");
  ::setenv("HOME", blocked.c_str(), 1);
  for (int attempt = 0; attempt < 2; ++attempt) {  // a failed creation leaves no object behind
    try {
      GKolvexClientSettings();
      FAIL() << "creation must fail";
    } catch (const EKolvexException& e) {
      EXPECT_NE(e.Message().find(Utf8ToUtf16(blocked + "/kolvex/ini/kolvexclient.ini")), std::u16string::npos)
          << e.what();
    }
  }

  ::setenv("HOME", Home.Path().c_str(), 1);
  TKolvexClientSettings& settings = GKolvexClientSettings();
  settings.SetServerAddress(u"changed");
  ::setenv("HOME", blocked.c_str(), 1);
  EXPECT_NO_THROW(settings.SaveSettings()) << "a folder that cannot be created makes a save do nothing";
  EXPECT_EQ(ReadTestFile(blocked), "a file where the home folder should be");
  EXPECT_EQ(ReadTestFile(IniFile), FirstRunFile);
  EXPECT_EQ(settings.ServerAddress(), u"changed");
}

// Files from another editor, without the UTF-8 mark: a Latin-1 byte in a comment leaves the
// UTF-8 lines around it as they are, and a file saved whole in Windows-1252 reads as written,
// also where two of its letters happen to form a UTF-8 sequence ("\xDC\x96"). Either is
// written back as UTF-8 and reads the same at the next start.
TEST_F(KolvexClientSettings, FilesFromOtherEditorsReadAsWritten) {
  const std::pair<const char*, std::string> files[] = {
      {"a stray byte in a UTF-8 file", "[general]\n; edited in caf\xE9\ntag data=Zo\xC3\xAB GR\xC3\x9C\xE2\x80\x93WALD\n"},
      {"a Windows-1252 file", "[general]\r\n; edited in caf\xE9\r\ntag data=Zo\xEB GR\xDC\x96WALD\r\n"},
  };
  for (const auto& [name, file] : files) {
    WriteTestFile(IniFile, file);
    EXPECT_EQ(Restart().TagData(), u"Zo\u00EB GR\u00DC\u2013WALD") << name;
    EXPECT_NE(ReadTestFile(IniFile).find("; edited in caf\xC3\xA9\ntag data=Zo\xC3\xAB GR\xC3\x9C\xE2\x80\x93WALD\n"),
              std::string::npos)
        << name;
    EXPECT_EQ(Restart().TagData(), u"Zo\u00EB GR\u00DC\u2013WALD") << name;
  }
}

// A named pipe would block the start for good and a device would be read until the memory runs
// out: the start fails at once, naming the file, as it does for a folder.
TEST_F(KolvexClientSettings, ASettingsFileThatIsNoRegularFileFailsTheStart) {
  namespace fs = std::filesystem;
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"named pipe", [this] { ASSERT_EQ(::mkfifo(IniFile.c_str(), 0600), 0); }},
      {"device", [this] { fs::create_symlink("/dev/zero", IniFile); }},
      {"folder", [this] { fs::create_directory(IniFile); }},
  };
  for (const auto& [name, make] : cases) {
    fs::remove_all(IniFolder);
    fs::create_directories(IniFolder);
    make();
    const fs::file_type type = fs::symlink_status(IniFile).type();
    RunAsUnprivilegedUser(Home.Path(), [&] {
      ::alarm(60);  // a start that blocks ends this child, and so fails the test, instead of hanging it
      try {
        GKolvexClientSettings();
        ADD_FAILURE() << name << ": the start must fail";
      } catch (const EKolvexException& e) {
        EXPECT_NE(e.Message().find(Utf8ToUtf16(IniFile)), std::u16string::npos) << name << ": " << e.what();
      }
      EXPECT_EQ(fs::symlink_status(IniFile).type(), type) << name << ": left as it was";
    });
  }
}

// The settings folder is read-only, so the file is rewritten in place, and the disk is full: a
// save must leave the file byte for byte as it was, and the stored password must read back; also
// where the file system cannot reserve space.
TEST_F(KolvexClientSettings, AFullDiskLeavesTheFileAsItWas) {
  for (const bool reservationRefused : {false, true}) {
    const bool ran = RunOnSmallFileSystem(Home.Path(), 64 * 1024, [&] {
      TKolvexClientSettings& settings = GKolvexClientSettings();
      ASSERT_TRUE(settings.SetUserDetails(true, u"tag", u"Secret12"));
      settings.SaveSettings();
      FreeKolvexClientSettings();
      FillFileSystem(Home.Path() + "/filler");
      const std::string before = ReadTestFile(IniFile);
      RunAsUnprivilegedUser(Home.Path(), [&] {
        if (reservationRefused) {
          RefuseFallocate();
        }
        std::filesystem::permissions(IniFolder,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        TKolvexClientSettings& running = Restart();
        EXPECT_EQ(ReadTestFile(IniFile), before) << "a start rewrites the file in place, with the room it has";
        // Beyond the file's last page, which a file system fills before it needs a new one.
        const std::u16string longerTag = u"Zo\u00EB Gr\u00FCnwald " + std::u16string(8192, u'x');
        ASSERT_TRUE(running.SetUserDetails(true, longerTag, u"Secret12 and more"));
        EXPECT_THROW(running.SaveSettings(), EKolvexException);
        EXPECT_EQ(ReadTestFile(IniFile), before) << "byte for byte as it was";
        const TKolvexClientSettings& next = Restart();
        EXPECT_EQ(next.TagData(), u"tag");
        EXPECT_EQ(next.TagPassword(), u"Secret12");
      });
    });
    if (!ran) {
      GTEST_SKIP() << "no mount namespace for a small file system here";
    }
  }
}

// A start rewrites the file as UTF-8, which makes a Latin-1 comment up to twice as long: a file
// the start accepted must start the client again; one beyond the bound, or one that the start
// would make longer than it, fails the start naming the file and stays as it was.
TEST_F(KolvexClientSettings, EveryFileAStartAcceptsStartsAgain) {
  constexpr std::size_t Bound = TMemIniFile::MaximumTextLength;
  // A Latin-1 comment before the keys, `units` UTF-16 code units in all.
  const auto fileOf = [](std::size_t units, const std::string& keys) {
    return "; " + std::string(units - keys.size() - 3, '\xE9') + "\n" + keys;
  };
  std::string keys = FirstRunFile.substr(Bom.size());
  keys.insert(keys.find("tag data=") + 9, "Zo\xEB");
  for (const std::size_t units : {Bound, Bound - 1}) {
    WriteTestFile(IniFile, fileOf(units, keys));
    EXPECT_EQ(Restart().TagData(), u"Zo\u00EB") << units;
    EXPECT_GT(ReadTestFile(IniFile).size(), 2 * units - 1000) << units << ": rewritten as UTF-8";
    EXPECT_EQ(Restart().TagData(), u"Zo\u00EB") << units << ": the next start";
  }
  const std::pair<const char*, std::string> refused[] = {
      {"beyond the bound", fileOf(Bound + 1, keys)},
      {"made longer by the start", fileOf(Bound, keys.substr(0, keys.find("tag password=")))},
  };
  for (const auto& [name, file] : refused) {
    WriteTestFile(IniFile, file);
    FreeKolvexClientSettings();
    EXPECT_TRUE(FailsNaming([] { GKolvexClientSettings(); }, IniFile, "too large")) << name;
    EXPECT_EQ(ReadTestFile(IniFile), file) << name << ": left as it was";
  }
}

// A run killed between the making of a save's temporary file and its rename leaves a copy of the
// settings behind, tag password and all: the next start takes it away once it is old, and
// nothing else.
TEST_F(KolvexClientSettings, AStartRemovesTheStaleCopyOfAnInterruptedSaveAndKeepsEveryOtherFile) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(GKolvexClientSettings().SetUserDetails(true, u"tag", u"Secret12"));
  GKolvexClientSettings().SaveSettings();
  const std::string settings = ReadTestFile(IniFile);
  const std::string stale = LeaveSaveTemporary(IniFile, StaleSaveTemporaryAge + std::chrono::minutes(1));
  const std::string kept[] = {
      LeaveSaveTemporary(IniFile, std::chrono::seconds(1)),
      LeaveSaveTemporary(IniFolder + "/logging.ini", StaleSaveTemporaryAge + std::chrono::minutes(1)),
      IniFolder + "/notes.txt",
  };
  WriteTestFile(kept[2], "mine");
  SetLastWritten(kept[2], StaleSaveTemporaryAge + std::chrono::minutes(1));

  EXPECT_EQ(Restart().TagPassword(), u"Secret12");
  EXPECT_FALSE(fs::exists(stale));
  for (const std::string& path : kept) {
    EXPECT_TRUE(fs::exists(path)) << path;
  }
  EXPECT_EQ(ReadTestFile(IniFile), settings);
}

TEST_F(KolvexClientSettings, OtherSaveFailuresReachTheCaller) {
  TKolvexClientSettings& settings = GKolvexClientSettings();
  std::filesystem::remove(IniFile);
  std::filesystem::create_directory(IniFile);  // cannot be read as a file
  settings.SetTagData(u"kept");
  EXPECT_THROW(settings.SaveSettings(), EKolvexException);
  EXPECT_EQ(settings.TagData(), u"kept");
}

}  // namespace
