/*
 * Drives the window's start-up handler FormCreate with different command lines against the
 * fixture's recorders. It checks which switches are acted on and in what order, what language and
 * permission end up saved in the settings file, where the window lands on the primary screen, and
 * how an unreadable settings file stops the start.
 */
#include "MainFormFixture.h"
#include "platform/CommandLine.h"
#include "ui/MainFormTexts.h"

namespace {

// Every case starts from a settings file that holds the language "fr".
struct TStartCase {
  // The switches after the program name, one argument each.
  std::vector<std::u16string> Params;
  std::vector<std::string> Calls;  // message box, quit request, server address, link start
  std::u16string ServerAddress;    // passed on when "server" is in Calls
  std::u16string Language;         // as stored afterwards
  bool AllowDetailsStorage;        // as stored afterwards
};

class FormCreate : public MainFormFixture {
protected:
  // Leaves an argument list of only a program name, since StartWith sets the arguments for the
  // whole application.
  ~FormCreate() override { SetApplicationArguments({u"ui_tests"}); }

  // The failure that ended the start-up, as the program sees it; nothing when it completed.
  std::optional<THandlerFailure> StartWith(const std::vector<std::u16string>& params) {
    // The program's own name comes first, as on a real command line, so the switches start from
    // the second argument.
    std::vector<std::u16string> arguments{u"KolvexMiniClient"};
    arguments.insert(arguments.end(), params.begin(), params.end());
    SetApplicationArguments(arguments);
    return Form->RunHandler([this] { Form->FormCreate(); });
  }
};

// The link always starts; after help, a message box and a quit request come first.
const std::vector<std::string> Started{"start"};
const std::vector<std::string> HelpThenStarted{"message", "quit", "start"};

}  // namespace

TEST_F(FormCreate, AppliesTheSwitchesInItsFixedOrder) {
  // The table pins down how switches match. "-?", "-HELP" and "-helpme" ask for help, but "/help"
  // and "--help" do not. "-languagees" still gives "es", while "-language" alone or followed by a
  // separate "es" stores an empty language. Of two language switches the first wins, and "ES"
  // keeps its case. Any "-server" form passes an address, empty when no colon value follows.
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
  // Each case gets a fresh home whose settings file holds "fr"; freeing the settings makes the
  // window read that file anew.
  for (const TStartCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    TTemporaryHome home;
    GKolvexClientSettings().SetLanguage(u"fr");
    GKolvexClientSettings().SaveSettings();
    FreeKolvexClientSettings();
    // The recorders are fixture members, kept across cases, so each case empties them.
    Calls.clear();
    Messages.clear();
    ServerAddresses.clear();
    Form = std::make_unique<TfrmMain>(Environment());

    // An empty optional means the start-up completed.
    EXPECT_FALSE(StartWith(c.Params));
    EXPECT_TRUE(Failures.empty());
    EXPECT_EQ(Calls, c.Calls);
    if (!Messages.empty()) {
      EXPECT_EQ(Messages[0], u"available switches: -language:<languagecode>, -allowdetailsstorage, -server:<serveraddress>");
    }
    if (!ServerAddresses.empty()) {
      EXPECT_EQ(ServerAddresses[0], c.ServerAddress);
    }
    // The check box's text shows which language the window took up.
    EXPECT_EQ(Form->cbKeepUserDetails.text().toStdU16String(),
              UsesSpanishTexts(c.Language) ? u"Guardar datos de usuario" : u"keep user details");
    EXPECT_TRUE(Form->tmrActions.isActive());
    // The lower right corner of the fixture's 1440 × 900 screen: 1440 − 315 = 1125 and 900 − 418 =
    // 482, where 418 is the window's height of 338 plus a margin of 80.
    EXPECT_EQ(Form->pos(), QPoint(1125, 482));
    // Saved, not only set: a fresh read of the file agrees.
    FreeKolvexClientSettings();
    EXPECT_EQ(GKolvexClientSettings().Language(), c.Language);
    EXPECT_EQ(GKolvexClientSettings().AllowDetailsStorage(), c.AllowDetailsStorage);
  }
}

// Screens in logical pixels: a screen of 1366 x 768 at a scale of 2 is one of 683 x 384.
TEST_F(FormCreate, PlacesTheWindowInTheLowerRightCornerOfThePrimaryScreen) {
  // Expected is the screen's right minus 315 and its bottom minus 418, kept on the screen.
  // Example: (1280, 0, 1920, 1080) gives 3200 − 315 = 2885 and 1080 − 418 = 662. At 683 × 384 the
  // top would be −34 and moves to 0. On a 300-wide screen x would be 85 and becomes the screen's
  // left, 100.
  const struct {
    const char* Name;
    QRect Screen;
    QPoint Expected;
  } cases[] = {
      {"1440 x 900", QRect(0, 0, 1440, 900), QPoint(1125, 482)},
      {"1920 x 1080 right of a 1280 x 1024 one", QRect(1280, 0, 1920, 1080), QPoint(2885, 662)},
      {"1280 x 1024 below another", QRect(0, 1080, 1280, 1024), QPoint(965, 1686)},
      {"1920 x 1080 left of the desktop's origin", QRect(-1920, -200, 1920, 1080), QPoint(-315, 462)},
      {"1920 x 1080 at a scale of 1.5", QRect(0, 0, 1280, 720), QPoint(965, 302)},
      {"1366 x 768 at a scale of 2: the top moves onto the screen", QRect(0, 0, 683, 384), QPoint(368, 0)},
      {"exactly the window's height and the margin", QRect(0, 0, 315, 418), QPoint(0, 0)},
      {"smaller than the window: at its top left corner", QRect(100, 50, 300, 200), QPoint(100, 50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Form = std::make_unique<TfrmMain>(Environment());
    // Set after the window exists; the start-up reads it through ScreenGeometry.
    Screen = c.Screen;
    StartWith({});
    EXPECT_EQ(Form->pos(), c.Expected);
  }

  // Without a screen the window stays where it is instead of going off every screen.
  Form = std::make_unique<TfrmMain>(Environment());
  // No primary screen at all.
  Screen.reset();
  StartWith({});
  EXPECT_EQ(Form->pos(), QPoint(0, 0));
  EXPECT_TRUE(Form->tmrActions.isActive());
}

TEST_F(FormCreate, UnreadableSettingsStopTheStartAtThatStepAndAreReported) {
  // A folder in the file's place makes the read of the settings fail.
  std::filesystem::create_directories(SettingsFile());
  const std::optional<THandlerFailure> failure = StartWith({u"-language:es", u"-server:10.1.2.3"});

  ASSERT_EQ(Failures.size(), 1u);
  EXPECT_FALSE(Failures[0].empty());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Message, Failures[0]);
  // No switch was acted on, the window was not placed and polling never started: the start ended
  // at the settings read.
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(Form->pos(), QPoint(0, 0));
  EXPECT_FALSE(Form->tmrActions.isActive());
}
