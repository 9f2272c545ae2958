// The real program against a test Tessaron, with HOME in a temporary folder: on Qt's offscreen
// platform, or on a virtual X display where a test must close a message box as a user does.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "settings/KolvexClientSettings.h"
#include "support/SmallFileSystem.h"
#include "support/WaitUntil.h"

namespace {

using KolvexMiniClient = ClientFixture;

}  // namespace

TEST_F(KolvexMiniClient, AnswersAUserDetailsRequestWithTheStoredDetailsAndStopsOnSigterm) {
  StoreDetails(u"stored-tag", u"stored-pw", 300);

  const std::unique_ptr<TChildProcess> client = StartClient({"-server:" + Address});
  ASSERT_TRUE(client->Started());

  ASSERT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(3)));
  SendUserDetailsRequired(Peer, 42, u"report.pdf");
  const auto asked = std::chrono::steady_clock::now();
  const std::optional<TUserDetailsAnswer> answer = ReceiveUserDetailsAnswer(Peer, std::chrono::seconds(10));
  const auto answerTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->PrintJobID, 42);
  EXPECT_EQ(answer->TagData, u"stored-tag");
  EXPECT_EQ(answer->TagPassword, u"stored-pw");
  EXPECT_FALSE(answer->Cancel);
  // 300 ms time-out plus one poll of the window and one pass of the reaction thread; the bound
  // is loose so that a busy machine does not fail the test.
  EXPECT_LT(answerTime.count(), 5000) << "answered after " << answerTime.count() << " ms";
  RecordProperty("AnswerMilliseconds", static_cast<int>(answerTime.count()));

  client->Signal(SIGTERM);
  const std::optional<int> status = client->WaitForEnd();
  ASSERT_TRUE(status.has_value()) << "the client did not end after SIGTERM";
  EXPECT_TRUE(ExitedWith(status, 0)) << "status " << *status;

  const std::string log = Log();
  const std::string established = "Connection to Tessaron " + Address + " is successfully established.";
  const std::size_t started = log.find("STARTED KolvexMiniClient");
  ASSERT_NE(started, std::string::npos) << log;
  const std::size_t connected = log.find(established, started);
  ASSERT_NE(connected, std::string::npos) << log;
  EXPECT_NE(log.find("STOPPED KolvexMiniClient", connected), std::string::npos) << log;
}

TEST_F(KolvexMiniClient, ToolkitOptionsAmongTheParametersAreIgnoredAndOwnSwitchesStillFound) {
  // Taken by the toolkit, the first would end the program at once: there is no such platform.
  const std::unique_ptr<TChildProcess> client = StartClient({"-platform", "no-such-platform", "-stylesheet",
                                                             "no-such-style.qss", "-reverse", "-server:" + Address,
                                                             "-language:es"});
  ASSERT_TRUE(client->Started());

  EXPECT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(4))) << "the server switch was not applied";
  client->Signal(SIGTERM);
  EXPECT_TRUE(ExitedWith(client->WaitForEnd(), 0));
  EXPECT_EQ(GKolvexClientSettings().Language(), u"es");
}

TEST_F(KolvexMiniClient, ASecondQuitSignalDuringTheShutDownDoesNotCutItShort) {
  const std::unique_ptr<TChildProcess> client = StartClient({"-server:" + Address});
  ASSERT_TRUE(client->Started());
  // With the link up, its threads take a while to stop.
  ASSERT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(5)));

  client->Signal(SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  client->Signal(SIGTERM);

  const std::optional<int> status = client->WaitForEnd();
  ASSERT_TRUE(status.has_value()) << "the client did not end";
  EXPECT_TRUE(ExitedWith(status, 0)) << "status " << *status;
  EXPECT_NE(LastLogLine().find("STOPPED KolvexMiniClient"), std::string::npos) << Log();
}

TEST_F(KolvexMiniClient, AFileSizeLimitThatStopsTheLogDoesNotEndTheClient) {
  StoreDetails(u"tag", u"pw", 300);

  // 512 bytes: the settings fit, the log outgrows it within a few lines.
  TChildProcess client({"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\"", KOLVEX_MINI_CLIENT_PATH,
                        "-server:" + Address},
                       {"QT_QPA_PLATFORM=offscreen", "HOME=" + Home.Path()});
  ASSERT_TRUE(client.Started());
  ASSERT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(6)));
  // Commands too short to parse: each one is an error line in the log.
  TKolvexClientPacketHeader tooShort;
  tooShort.Command = 1009;
  tooShort.Size = 4;
  tooShort.HeaderSize = 8;
  for (int i = 0; i < 5; ++i) {
    Peer.SendFrame(tooShort, TIdBytes(4));
  }
  // The log writes about once a second: by the answer it has met the limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  SendUserDetailsRequired(Peer, 7, u"after the limit");
  const std::optional<TUserDetailsAnswer> answer = ReceiveUserDetailsAnswer(Peer, std::chrono::seconds(10));
  ASSERT_TRUE(answer.has_value()) << "the client ended at the limit";
  EXPECT_EQ(answer->TagData, u"tag");

  client.Signal(SIGTERM);
  EXPECT_TRUE(ExitedWith(client.WaitForEnd(), 0));
  // Lines that did not fit were taken back whole: the stop line among them.
  const std::string log = Log();
  EXPECT_LE(log.size(), 512U);
  EXPECT_EQ(log.find("STOPPED"), std::string::npos) << "the log did not meet the limit: " << log;
  EXPECT_EQ(log.back(), '\n') << log;
}

// A home folder on a full disk, with complete settings files and nothing to change: the start and
// every answer save only what the files hold already, which writes nothing and so needs no room.
// The client starts, links and answers print job after print job with the stored details.
TEST_F(KolvexMiniClient, OnAFullDiskWithNothingToChangeTheClientStartsAndAnswers) {
  const bool ran = RunOnSmallFileSystem(Home.Path(), 1024 * 1024, [&] {
    namespace fs = std::filesystem;
    const std::string iniFolder = Home.Path() + "/kolvex/ini";
    StoreDetails(u"stored-tag", u"stored-pw", 100);
    {
      // A first run with room completes the settings and makes logging.ini, which the link's
      // first log line reads.
      const std::unique_ptr<TChildProcess> client = StartClient({"-server:" + Address});
      ASSERT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(7)));
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(iniFolder + "/logging.ini"); }));
      client->Signal(SIGTERM);
      ASSERT_TRUE(ExitedWith(client->WaitForEnd(), 0));
    }
    const std::string settings = ReadTestFile(iniFolder + "/kolvexclient.ini");
    const std::string logSettings = ReadTestFile(iniFolder + "/logging.ini");
    FillFileSystem(Home.Path() + "/filler");

    const std::unique_ptr<TChildProcess> client = StartClient({"-server:" + Address});
    ASSERT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(8))) << "the client did not start";
    for (std::int32_t printJobID = 1; printJobID <= 3; ++printJobID) {
      SendUserDetailsRequired(Peer, printJobID, u"report.pdf");
      const std::optional<TUserDetailsAnswer> answer = ReceiveUserDetailsAnswer(Peer, std::chrono::seconds(10));
      ASSERT_TRUE(answer.has_value()) << "print job " << printJobID << " got no answer";
      EXPECT_EQ(answer->PrintJobID, printJobID);
      EXPECT_EQ(answer->TagData, u"stored-tag");
      EXPECT_EQ(answer->TagPassword, u"stored-pw");
    }
    client->Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(client->WaitForEnd(), 0));
    EXPECT_EQ(ReadTestFile(iniFolder + "/kolvexclient.ini"), settings);
    EXPECT_EQ(ReadTestFile(iniFolder + "/logging.ini"), logSettings);
    EXPECT_EQ(std::distance(fs::directory_iterator(iniFolder), {}), 2) << "no temporary file left";
  });
  if (!ran) {
    GTEST_SKIP() << "no mount namespace for a small file system here";
  }
}

TEST_F(KolvexMiniClient, UnreadableSettingsAreShownAndEndTheClientOnceTheBoxIsClosed) {
  std::filesystem::create_directories(Home.Path() + "/kolvex/ini/kolvexclient.ini");
  const TDesktop desktop(TDesktop::TWindowManager::None);
  ASSERT_TRUE(desktop.Ready()) << "no virtual display (Xvfb): run scripts/install-deps";
  const std::unique_ptr<TChildProcess> client = StartClientOn(desktop, {});
  ASSERT_TRUE(client->Started());

  // The failure box carries the window's caption; the window itself is never shown.
  const char* const box = "Kolvex Velucor Mini Client";
  ASSERT_TRUE(desktop.WaitForVisibleWindow(box)) << "no failure box";
  EXPECT_FALSE(client->Ended()) << "the client must wait until the box is closed";

  // Return on the focused box presses its OK button. The key goes in through the display, as a
  // keyboard's would: a key sent to a window directly would be a synthetic event.
  ASSERT_TRUE(desktop.XdotoolOn(box, {"windowfocus", "--sync"}));
  ASSERT_TRUE(desktop.Xdotool({"key", "Return"}));

  const std::optional<int> status = client->WaitForEnd();
  ASSERT_TRUE(status.has_value()) << "the client did not end once the box was closed";
  EXPECT_TRUE(ExitedWith(status, EXIT_FAILURE)) << "status " << *status;
  const std::string log = Log();
  EXPECT_NE(log.find("TfrmMain.FormCreate --> Exception: Cannot read"), std::string::npos) << log;
  EXPECT_NE(LastLogLine().find("STOPPED KolvexMiniClient"), std::string::npos) << log;
}
