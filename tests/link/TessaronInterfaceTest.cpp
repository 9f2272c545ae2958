#include "link/TessaronInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "DataEventRecorder.h"
#include "LogLineRecorder.h"
#include "PayloadBuilder.h"
#include "logging/LogFileReader.h"
#include "support/CipherOutage.h"
#include "support/TemporaryHome.h"
#include "support/TessaronTestPeer.h"
#include "support/UserDetailsExchange.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

constexpr char Established[] = "Connection to Tessaron 127.0.0.1 is successfully established.";
constexpr char Restored[] = "Connection to Tessaron 127.0.0.1 is successfully restored.";
constexpr char Lost[] = "Connection to Tessaron 127.0.0.1 is lost, trying to reconnect.";

class TessaronInterfaceTest : public ::testing::Test {
protected:
  // Short time-outs so that stops are quick; no keep-alive unless a test asks for one.
  TTessaronLinkOptions Options() const {
    TTessaronLinkOptions options;
    options.Port = FPeer.Port();
    options.ConnectTimeout = 2000;
    options.HandshakeReadTimeout = 2000;
    options.HeaderReadTimeout = 100;
    options.QueuePopTimeout = 100ms;
    options.KeepAliveInterval = 1h;
    return options;
  }

  void Create(const TTessaronLinkOptions& options) {
    FFacade = std::make_unique<TTessaronInterface>(options);
    FFacade->SetServerAddress(u"127.0.0.1");
    FFacade->OnConnectionEstablished = [this] { Record("established"); };
    FFacade->OnConnectionLost = [this] { Record("lost"); };
    FFacade->OnConnectionRestored = [this] { Record("restored"); };
    FData.Attach(*FFacade);
  }

  // Takes the client's next connection, does the server's side of the handshake and takes the
  // identification that follows it.
  void Handshake(std::uint8_t keySeed) {
    ASSERT_TRUE(FPeer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(keySeed)));
    const auto identification = FPeer.ReceiveFrame();
    ASSERT_TRUE(identification);
    EXPECT_EQ(identification->Header.Command, 1u);
  }

  // Connects the facade, does the server's side of its first link and takes the customization
  // request that every new link begins with.
  void ConnectUntilTheCustomizationRequest() {
    FFacade->Connect();
    Handshake(1);
    ASSERT_EQ(NextCommand(), 7u);
  }

  // How long freeing the facade takes.
  std::chrono::steady_clock::duration TimeToStop() {
    const auto stop = std::chrono::steady_clock::now();
    FFacade.reset();
    return std::chrono::steady_clock::now() - stop;
  }

  // The command code of the next frame the client writes; 0 when none comes in time.
  std::uint32_t NextCommand(std::chrono::milliseconds deadline = TTessaronTestPeer::DefaultDeadline) {
    const auto frame = FPeer.ReceiveFrame(deadline);
    return frame ? frame->Header.Command : 0;
  }

  void Record(const std::string& event) {
    std::lock_guard<std::mutex> lock(FEventsLock);
    FEvents.push_back(event);
  }

  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(FEventsLock);
    return FEvents;
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const auto& line : FLog.Lines()) {
      if (line.Level == llMessage) {
        messages.push_back(line.Text);
      }
    }
    return messages;
  }

  std::vector<TLogLineRecorder::TLine> Errors() const {
    std::vector<TLogLineRecorder::TLine> errors;
    for (const auto& line : FLog.Lines()) {
      if (line.Level == llError) {
        errors.push_back(line);
      }
    }
    return errors;
  }

  TTemporaryHome FHome;
  TLogLineRecorder FLog;
  TTessaronTestPeer FPeer;
  TDataEventRecorder FData;
  std::mutex FEventsLock;
  std::vector<std::string> FEvents;
  std::unique_ptr<TTessaronInterface> FFacade;  // destroyed first
};

TEST_F(TessaronInterfaceTest, ConnectIdentifiesAndAsksForTheCustomization) {
  Create(Options());
  FFacade->Connect();
  Handshake(1);

  const auto customization = FPeer.ReceiveFrame();
  ASSERT_TRUE(customization);
  EXPECT_EQ(customization->Header, (TKolvexClientPacketHeader{TKolvexClientPacketHeader::KolvexMagic, 7, 0, 0}));
  EXPECT_TRUE(customization->Blocks.empty());  // the header block alone
  EXPECT_TRUE(FFacade->IsConnected());
  EXPECT_EQ(Events(), std::vector<std::string>{"established"});
  EXPECT_EQ(Messages(), std::vector<std::string>{Established});
  EXPECT_TRUE(Errors().empty());
}

TEST_F(TessaronInterfaceTest, LossAndRestoreAreLoggedAndEachAsksForTheCustomizationOnce) {
  Create(Options());
  ASSERT_NO_FATAL_FAILURE(ConnectUntilTheCustomizationRequest());

  FPeer.CloseConnection();
  Handshake(2);
  ASSERT_EQ(NextCommand(), 7u);
  EXPECT_EQ(NextCommand(300ms), 0u);

  EXPECT_EQ(Events(), (std::vector<std::string>{"established", "lost", "restored"}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{Established, Lost, Restored}));
  EXPECT_TRUE(FFacade->IsConnected());
}

// A Tessaron that answers every link with one valid frame and then a wrong magic. Each link
// logs its pair of lost and restored lines, so only the pacing of the links bounds them: with
// the default pauses a handful of links in 3 s, where an unpaced client would make hundreds.
TEST_F(TessaronInterfaceTest, APeerThatFailsEveryLinkAfterAFrameGetsAHandfulOfLinksAndLogLines) {
  Create(Options());
  FFacade->Connect();
  const auto until = std::chrono::steady_clock::now() + 3s;
  std::size_t links = 0;
  for (std::uint8_t keySeed = 1;; ++keySeed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left <= 0ms) {
      break;
    }
    if (FPeer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(keySeed), left) && FPeer.ReceiveFrame(left)) {
      ++links;
      FPeer.SendFrame({TKolvexClientPacketHeader::KolvexMagic, 1010, 0, 0}, {});
      FPeer.SendFrame({0xFFFFFFFF, 1002, 0, 0}, {});
      FPeer.WaitForClientClose(left);
    }
  }
  EXPECT_GE(links, 3u) << "the client keeps trying";
  EXPECT_LE(links, 10u);
  // Per link at most its up line, its wrong-magic line and its lost line; one more link may
  // have come up as the window closed.
  EXPECT_LE(FLog.Lines().size(), 3 * (links + 1));
}

// Three drops within a second, two by a close and one by a wrong magic: every line of them
// reaches the log file, with the address written as a number or as a host name.
class QuickDropsTest : public TessaronInterfaceTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(QuickDropsTest, KeepEveryConnectionLineInTheLog) {
  Create(Options());
  FFacade->SetServerAddress(GetParam());
  ASSERT_NO_FATAL_FAILURE(ConnectUntilTheCustomizationRequest());
  for (std::uint8_t drop = 0; drop < 3; ++drop) {
    if (drop == 1) {
      FPeer.SendFrame({0x12345678, 1002, 0, 0}, {});
    } else {
      FPeer.CloseConnection();
    }
    ASSERT_NO_FATAL_FAILURE(Handshake(static_cast<std::uint8_t>(drop + 2)));
    ASSERT_EQ(NextCommand(), 7u);
  }
  FFacade.reset();

  const std::string address = Utf16ToUtf8(GetParam());
  const std::string established = "Connection to Tessaron " + address + " is successfully established.";
  const std::string lost = "Connection to Tessaron " + address + " is lost, trying to reconnect.";
  const std::string restored = "Connection to Tessaron " + address + " is successfully restored.";
  const std::string msg = "MSG      ";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {msg, established},
      {msg, lost},
      {msg, restored},
      {"ERR 00002", "TKolvexClientReceiveThread.Execute --> Invalid magic. (305419896) Closing connection"},
      {msg, lost},
      {msg, restored},
      {msg, lost},
      {msg, restored},
  };
  const std::vector<std::string> entries = StoppedLogEntries();
  ASSERT_EQ(entries.size(), expected.size() + 2) << "with the start and the stop line";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(IsLogLine(entries[i + 1], expected[i].first, expected[i].second)) << entries[i + 1];
  }
}

INSTANTIATE_TEST_SUITE_P(NumericOrNamed, QuickDropsTest, ::testing::Values(u"127.0.0.1", u"localhost"));

TEST_F(TessaronInterfaceTest, KeepAliveIsQueuedOnlyWhileConnected) {
  TTessaronLinkOptions options = Options();
  options.KeepAliveInterval = 50ms;
  Create(options);
  FPeer.StopListening();
  FFacade->Connect();
  // Several intervals pass while the client cannot connect: none of them may queue anything.
  // Once connected, the keep-alive that is due by then races the customization request, so at
  // most one keep-alive may come before it.
  std::this_thread::sleep_for(300ms);
  FPeer.Listen();
  Handshake(1);
  std::vector<std::uint32_t> firstCommands;
  for (int i = 0; i < 2; ++i) {
    const auto frame = FPeer.ReceiveFrame();
    ASSERT_TRUE(frame);
    firstCommands.push_back(frame->Header.Command);
    if (frame->Header.Command == 11u) {
      EXPECT_EQ(frame->Header, (TKolvexClientPacketHeader{TKolvexClientPacketHeader::KolvexMagic, 11, 0, 0}));
      EXPECT_TRUE(frame->Blocks.empty());  // the header block alone
    }
  }
  std::sort(firstCommands.begin(), firstCommands.end());
  EXPECT_EQ(firstCommands, (std::vector<std::uint32_t>{7u, 11u}));
  EXPECT_EQ(NextCommand(), 11u);

  FPeer.CloseConnection();
  ASSERT_TRUE(WaitUntil([&] { return Events().size() == 2; }));
  Handshake(2);
  std::vector<std::uint32_t> afterRestore;
  while (afterRestore.size() < 10) {
    afterRestore.push_back(NextCommand());
    if (afterRestore.back() == 0u) {
      break;
    }
    if (afterRestore.back() == 11u && std::count(afterRestore.begin(), afterRestore.end(), 7u) == 1) {
      break;
    }
  }
  EXPECT_EQ(std::count(afterRestore.begin(), afterRestore.end(), 7u), 1) << ::testing::PrintToString(afterRestore);
  EXPECT_EQ(afterRestore.back(), 11u) << ::testing::PrintToString(afterRestore);
}

TEST_F(TessaronInterfaceTest, ServerCommandsReachTheirEventsAndTheAnswerLeavesAsCommand9) {
  Create(Options());
  FFacade->OnCustomization = [](const std::u16string&, const std::u16string&, const std::u16string&, std::istream&,
                                bool, bool) { throw std::runtime_error("customization handler failed"); };
  ASSERT_NO_FATAL_FAILURE(ConnectUntilTheCustomizationRequest());

  // A payload that claims more than it carries, a failing handler, then a user-details request:
  // the first two are logged and the link goes on with the third.
  const TServerCommand hostile = ServerCommand(1004, 4, TPayloadBuilder().Int(5).Zeros(34));
  const TServerCommand customization = ServerCommand(1007, 24, TPayloadBuilder().Zeros(24));
  const TServerCommand userDetails = ServerCommand(1009, 8, TPayloadBuilder().Int(42).Int(6).Text(u"doc"));
  for (const TServerCommand* command : {&hostile, &customization, &userDetails}) {
    FPeer.SendFrame(command->Header, command->Data);
  }
  ASSERT_TRUE(FData.WaitForCalls(1));
  EXPECT_EQ(FData.Calls(), std::vector<std::string>{R"(UserDetailsRequired(42, "doc"))"});
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].Code, 2);
  EXPECT_NE(errors[0].Text.find("command 1004"), std::string::npos);
  EXPECT_EQ(errors[1].Code, 2);
  EXPECT_EQ(errors[1].Text, "TKolvexClientCommandConsumerThread.Execute --> Exception: customization handler failed");

  EXPECT_TRUE(FFacade->SetUserDetails(42, u"ab", u"c", true));
  const auto answer = FPeer.ReceiveFrame();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Header, (TKolvexClientPacketHeader{TKolvexClientPacketHeader::KolvexMagic, 9, 22, 16}));
  EXPECT_EQ(answer->Payload(), (TIdBytes{0, 0, 0, 42, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 'a', 0, 'b', 0, 'c', 0}));
}

// A server command that fills the receive queue's bytes with one frame: a popup message of the
// given number of characters.
TServerCommand Popup(char16_t letter, std::size_t characters) {
  const std::u16string text(characters, letter);
  return ServerCommand(1001, 4, TPayloadBuilder().Int(static_cast<std::int32_t>(2 * characters)).Text(text));
}

TEST_F(TessaronInterfaceTest, TheReceiveQueueHoldsNoMoreThanItsByteLimit) {
  TTessaronLinkOptions options = Options();
  options.ReceiveQueueByteLimit = 1000;
  options.QueuePushTimeout = 10ms;
  Create(options);
  std::atomic<bool> release{false};
  std::mutex popupsLock;
  std::vector<char16_t> popups;
  FFacade->OnSimplePopup = [&](const std::u16string& message) {
    std::unique_lock<std::mutex> lock(popupsLock);
    popups.push_back(message.front());
    if (popups.size() == 1) {
      lock.unlock();
      ASSERT_TRUE(WaitUntil([&] { return release.load(); }));  // holds the consumer
    }
  };
  FFacade->Connect();
  Handshake(1);
  const auto popupsSeen = [&] {
    std::lock_guard<std::mutex> lock(popupsLock);
    return popups;
  };
  const TServerCommand held = Popup(u'A', 10);
  FPeer.SendFrame(held.Header, held.Data);
  ASSERT_TRUE(WaitUntil([&] { return !popupsSeen().empty(); }));

  // While A holds the consumer, B's 608 payload bytes wait in the queue; C's 608 more would
  // exceed 1000 and are dropped, and the link goes on with D.
  for (const TServerCommand& command : {Popup(u'B', 300), Popup(u'C', 300), Popup(u'D', 148)}) {
    FPeer.SendFrame(command.Header, command.Data);
  }
  ASSERT_TRUE(FLog.WaitFor("receive queue is full"));
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return popupsSeen().size() == 3; }));
  EXPECT_EQ(popupsSeen(), (std::vector<char16_t>{u'A', u'B', u'D'}));
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, 7);
  EXPECT_EQ(errors[0].Text, "TSpoolerInterface --> System load is too high! The receive queue is full. CMD: (1001)");
}

// The client's threads lose AES-128 while the link is up, and get it back later. Meanwhile
// nothing but the plain greeting of each new handshake leaves, the failure is logged once, and
// the answer that could not be encrypted leaves first once the link is restored.
TEST_F(TessaronInterfaceTest, WithoutACipherNothingLeavesButGreetingsAndTheLinkComesBackWithIt) {
  TCipherOutage outage(TCipherOutage::OtherThreads);
  Create(Options());
  ASSERT_NO_FATAL_FAILURE(ConnectUntilTheCustomizationRequest());

  outage.Begin();
  EXPECT_TRUE(FFacade->SetUserDetails(42, u"tag", u"secret", false));
  EXPECT_FALSE(FPeer.ReceiveRaw(1)) << "the link is dropped with nothing written";
  EXPECT_TRUE(FPeer.WaitForClientClose());
  const TIdBytes greeting(std::begin(ConnectGreeting), std::end(ConnectGreeting));
  for (std::uint8_t keySeed = 2; keySeed <= 4; ++keySeed) {
    EXPECT_EQ(FPeer.AcceptAndSendKey(TTessaronTestPeer::MakeKey(keySeed)), greeting);
    EXPECT_FALSE(FPeer.ReceiveRaw(1)) << "neither the proof nor the identification";
    EXPECT_TRUE(FPeer.WaitForClientClose());
  }

  outage.End();
  Handshake(5);
  const auto answer = ReceiveUserDetailsAnswer(FPeer, 10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->PrintJobID, 42);
  EXPECT_EQ(answer->TagPassword, u"secret");
  EXPECT_EQ(NextCommand(), 7u) << "the kept answer left before the customization request";
  EXPECT_EQ(NextCommand(300ms), 0u) << "and only once";

  EXPECT_EQ(Events(), (std::vector<std::string>{"established", "lost", "restored"}));
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, 2);
  EXPECT_EQ(errors[0].Text,
            "TKolvexIPCrypt.CryptBlock --> AES-128 cipher context could not be keyed; the link stays down until it "
            "works again.");
}

TEST_F(TessaronInterfaceTest, FailingConnectionHandlerSkipsTheCustomizationRequest) {
  Create(Options());
  FFacade->OnConnectionEstablished = [] { throw std::runtime_error("owner failed"); };
  FFacade->Connect();
  Handshake(1);
  ASSERT_TRUE(WaitUntil([&] { return !Errors().empty(); }));
  EXPECT_EQ(Errors()[0].Text, "TKolvexClientReceiveThread.Execute --> Exception: owner failed");

  // Had the customization been queued, it would leave first.
  FFacade->GetPrintJobList();
  EXPECT_EQ(NextCommand(), 6u);
}

TEST_F(TessaronInterfaceTest, FullSendQueueDropsTheRequestWithOneLine) {
  TTessaronLinkOptions options = Options();
  options.KeepAliveInterval = 20ms;
  Create(options);
  FPeer.StopListening();
  FFacade->Connect();
  // Keep-alives queued while the link is down would fill the queue before the requests do.
  std::this_thread::sleep_for(100ms);

  for (std::int32_t job = 0; job < 100; ++job) {
    EXPECT_TRUE(FFacade->SetUserDetails(job, u"tag", u"secret", false));
  }
  EXPECT_TRUE(FLog.Lines().empty());
  EXPECT_FALSE(FFacade->SetUserDetails(100, u"tag", u"secret", false)) << "the caller learns of the drop";

  const auto lines = FLog.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Level, llError);
  EXPECT_EQ(lines[0].Code, 7);
  EXPECT_EQ(lines[0].Text, "TTessaronInterface --> The send queue is full. CMD: (9)");
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(FFacade->IsConnected());
}

// The link is not up at the stop: nothing is written, and the answer that could not leave is
// logged by its print job, without its password.
TEST_F(TessaronInterfaceTest, DestroyWritesNothingOfWhatIsStillQueuedWhileTheLinkIsDown) {
  Create(Options());
  FFacade->Connect();
  // The connection stands, but the handshake is held back: the requests wait in the queue.
  ASSERT_TRUE(FPeer.Accept());
  ASSERT_TRUE(FPeer.ReceiveRaw(8));
  EXPECT_TRUE(FFacade->SetUserDetails(1, u"tag", u"secret", false));
  FFacade->GetCustomization();

  FFacade.reset();
  EXPECT_FALSE(FPeer.ReceiveRaw(1, 500ms));
  EXPECT_TRUE(Events().empty());
  const auto lines = FLog.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, "TKolvexClientSendThread --> Stopped before the answer could be sent. Print job: (1)");
}

// A frame that drips in, one block every half second, keeps the receive thread reading; the
// stop must not wait for it (each block may take the 60 s payload time-out).
TEST_F(TessaronInterfaceTest, AStopDuringADrippingFrameIsPrompt) {
  TTessaronLinkOptions options = Options();
  options.PayloadReadTimeout = 60000;
  options.QueuePopTimeout = 2000ms;
  Create(options);
  ASSERT_NO_FATAL_FAILURE(ConnectUntilTheCustomizationRequest());

  constexpr std::size_t blocks = 40;
  const TIdBytes frame = FPeer.EncodeFrame({TKolvexClientPacketHeader::KolvexMagic, 1004, 16 * blocks, 0},
                                           TIdBytes(16 * blocks, 4));
  std::atomic<bool> dripping{true};
  std::thread drip([&] {
    for (std::size_t at = 0; at < frame.size() && dripping; at += 16) {
      try {
        FPeer.SendRaw(TIdBytes(frame.begin() + static_cast<std::ptrdiff_t>(at),
                               frame.begin() + static_cast<std::ptrdiff_t>(at + 16)));
      } catch (const std::runtime_error&) {
        return;  // the client has gone
      }
      std::this_thread::sleep_for(500ms);
    }
  });
  std::this_thread::sleep_for(1200ms);  // the header and a few blocks are in

  const auto stopTime = TimeToStop();
  dripping = false;
  drip.join();
  EXPECT_LT(stopTime, 5s);
}

// With the link up and idle, every thread waits: the send and consumer threads on their queues,
// the receive thread on the next header. The stop wakes them all instead of waiting for any of
// these time-outs (a minute each here; the client's own are 1 to 2 s).
TEST_F(TessaronInterfaceTest, AnIdleStopEndsWithoutWaitingForAnyTimeOut) {
  TTessaronLinkOptions options = Options();
  options.HeaderReadTimeout = 60000;
  options.QueuePopTimeout = 60s;
  Create(options);
  ASSERT_NO_FATAL_FAILURE(ConnectUntilTheCustomizationRequest());
  std::this_thread::sleep_for(100ms);  // all of them are waiting now

  const auto stopTime = TimeToStop();
  RecordProperty("StopMicroseconds",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(stopTime).count()));
  EXPECT_LT(stopTime, 5s);
}

TEST_F(TessaronInterfaceTest, FacadeNeverConnectedIsDestroyedCleanly) {
  Create(Options());
  EXPECT_TRUE(FFacade->SetUserDetails(1, u"tag", u"secret", false));
  FFacade.reset();
  EXPECT_FALSE(FPeer.Accept(200ms));
  EXPECT_TRUE(FLog.Lines().empty());
}

}  // namespace
