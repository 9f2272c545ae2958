#include "MainFormFixture.h"
#include "platform/CommandLine.h"
#include "ui/MainFormTexts.h"
#include "ui/WindowPlacement.h"

namespace {

// Every case starts from a settings file that holds the language "fr".
struct TStartCase {
  std::vector<std::u16string> Params;
  std::vector<std::string> Calls;  // message box, quit request, server address, link start
  std::u16string ServerAddress;    // passed on when "server" is in Calls
  std::u16string Language;         // as stored afterwards
  bool AllowDetailsStorage;        // as stored afterwards
};

class FormCreate : public MainFormFixture {
protected:
  ~FormCreate() override { SetApplicationArguments({u"ui_tests"}); }

  // The failure that ended the start-up, as the program sees it; nothing when it completed.
  std::optional<THandlerFailure> StartWith(const std::vector<std::u16string>& params) {
    std::vector<std::u16string> arguments{u"KolvexMiniClient"};
    arguments.insert(arguments.end(), params.begin(), params.end());
    SetApplicationArguments(arguments);
    return Form->RunHandler([this] { Form->FormCreate(); });
  }
};

const std::vector<std::string> Started{"start"};
const std::vector<std::string> HelpThenStarted{"message", "quit", "start"};

}  // namespace

TEST_F(FormCreate, AppliesTheSwitchesInItsFixedOrder) {
  const TStartCase cases[] = {
      {{}, Started, u"", u"fr", false},
      {{u"-?"}, HelpThenStarted, u"", u"fr", false},
      {{u"-HELP", u"-language:es", u"-allowdetailsstorage"}, HelpThenStarted, u"", u"es", true},
      {{u"-helpme"}, HelpThenStarted, u"", u"fr", false},
      {{u"/help", u"--help"}, Started, u"", u"fr", false},
      {{u"-language:es"}, Started, u"", u"es", false},
      {{u"-language:ES"}, Started, u"", u"ES", false},
      {{u"-languagees"}, Started, u"", u"es", false},
      {{u"-language"}, Started, u"", u"", false},
      {{u"-language", u"es"}, Started, u"", u"", false},
      {{u"-language:de", u"-language:es"}, Started, u"", u"de", false},
      {{u"-server:10.1.2.3"}, {"server", "start"}, u"10.1.2.3", u"fr", false},
      {{u"-server"}, {"server", "start"}, u"", u"fr", false},
      {{u"-server:"}, {"server", "start"}, u"", u"fr", false},
      {{u"-server", u"10.1.2.3"}, {"server", "start"}, u"", u"fr", false},
      {{u"-allowdetailsstorage"}, Started, u"", u"fr", true},
      {{u"-AllowDetailsStorage"}, Started, u"", u"fr", true},
  };
  for (const TStartCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    TTemporaryHome home;
    GKolvexClientSettings().SetLanguage(u"fr");
    GKolvexClientSettings().SaveSettings();
    FreeKolvexClientSettings();
    Calls.clear();
    Messages.clear();
    ServerAddresses.clear();
    Form = std::make_unique<TfrmMain>(Environment());

    EXPECT_FALSE(StartWith(c.Params));
    EXPECT_TRUE(Failures.empty());
    EXPECT_EQ(Calls, c.Calls);
    if (!Messages.empty()) {
      EXPECT_EQ(Messages[0], u"available switches: -language:<languagecode>, -allowdetailsstorage, -server:<serveraddress>");
    }
    if (!ServerAddresses.empty()) {
      EXPECT_EQ(ServerAddresses[0], c.ServerAddress);
    }
    EXPECT_EQ(Form->cbKeepUserDetails.text().toStdU16String(),
              UsesSpanishTexts(c.Language) ? u"Guardar datos de usuario" : u"keep user details");
    EXPECT_TRUE(Form->tmrActions.isActive());
    EXPECT_EQ(Form->pos(), QPoint(1125, 482));
    // Saved, not only set: a fresh read of the file agrees.
    FreeKolvexClientSettings();
    EXPECT_EQ(GKolvexClientSettings().Language(), c.Language);
    EXPECT_EQ(GKolvexClientSettings().AllowDetailsStorage(), c.AllowDetailsStorage);
  }
}

TEST_F(FormCreate, PlacesTheWindowInTheLowerRightCorner) {
  const TWindowPlacement placement = ComputeWindowPlacement(1440, 900, 315, 338);
  EXPECT_EQ(placement.Left, 1125);
  EXPECT_EQ(placement.Top, 482);

  // Without a screen the window stays where it is instead of going off every screen.
  Screen.reset();
  StartWith({});
  EXPECT_EQ(Form->pos(), QPoint(0, 0));
  EXPECT_TRUE(Form->tmrActions.isActive());
}

TEST_F(FormCreate, UnreadableSettingsStopTheStartAtThatStepAndAreReported) {
  std::filesystem::create_directories(SettingsFile());
  const std::optional<THandlerFailure> failure = StartWith({u"-language:es", u"-server:10.1.2.3"});

  ASSERT_EQ(Failures.size(), 1u);
  EXPECT_FALSE(Failures[0].empty());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Message, Failures[0]);
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(Form->pos(), QPoint(0, 0));
  EXPECT_FALSE(Form->tmrActions.isActive());
}
