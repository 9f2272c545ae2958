#include "link/KolvexClientReceiveThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "link/LogLineRecorder.h"
#include "support/LinkEventRecorder.h"
#include "support/TessaronTestPeer.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using TFrame = TTessaronTestPeer::TFrame;

const std::vector<std::string> Established{"key", "established"};
const std::vector<std::string> EstablishedLostRestored{"key", "established", "lost", "key", "restored"};

TKolvexClientPacketHeader Header(std::uint32_t command, std::uint32_t size, std::uint32_t headerSize = 0) {
  return {TKolvexClientPacketHeader::KolvexMagic, command, size, headerSize};
}

// Expects exactly these error lines (code, text), in this order.
void ExpectErrorLines(const TLogLineRecorder& log, const std::vector<std::pair<std::int32_t, std::string>>& expected) {
  std::vector<std::pair<std::int32_t, std::string>> logged;
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.Level, llError);
    logged.emplace_back(line.Code, line.Text);
  }
  EXPECT_EQ(logged, expected);
}

TIdBytes Utf16Le(const std::u16string& text) {
  TIdBytes bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

class ReceiveThreadTest : public ::testing::Test {
protected:
  ReceiveThreadTest() {
    Client.SetHost(u"127.0.0.1");
    Client.SetPort(Peer.Port());
    Client.SetConnectTimeout(5000);
  }

  // A thread in the middle of a handshake would wait the whole handshake read time-out;
  // gone connections let it end at once.
  ~ReceiveThreadTest() override {
    Peer.StopListening();
    Peer.CloseConnection();
    Thread.reset();
  }

  // Creates the thread with short time-outs; Start runs it.
  void CreateThread(std::size_t queueDepth = 1000) {
    Queue = std::make_unique<TKolvexClientCommandQueue>(queueDepth, 10ms, 10ms);
    Thread = std::make_unique<TKolvexClientReceiveThread>(Client, *Queue, PresharedAESKey, u"user", u"HOST1");
    Thread->HandshakeReadTimeout = 10000;
    Thread->HeaderReadTimeout = 50;
    Thread->PayloadReadTimeout = 10000;
    // These tests drop links in quick succession on purpose; the pacing has tests of its own.
    Thread->ReconnectBackOff.QuickLinkTime = 0ms;
    Events.Attach(*Thread);
  }

  void Start(std::size_t queueDepth = 1000) {
    CreateThread(queueDepth);
    Thread->Start();
  }

  // The server side of a whole (re)connection: handshake, then the identification.
  void Handshake(std::uint8_t keySeed) {
    ASSERT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(keySeed)));
    const auto identification = Peer.ReceiveFrame();
    ASSERT_TRUE(identification);
    EXPECT_EQ(identification->Header.Command, 1u);
  }

  std::unique_ptr<TKolvexClientCommand> NextReceived() {
    std::unique_ptr<TKolvexClientCommand> command;
    WaitUntil([&] { return (command = Queue->PopItem()) != nullptr; });
    return command;
  }

  TTessaronTestPeer Peer;
  TLogLineRecorder Log;
  TLinkEventRecorder Events;
  TIdTCPClient Client;
  std::unique_ptr<TKolvexClientCommandQueue> Queue;
  std::unique_ptr<TKolvexClientReceiveThread> Thread;  // last: it stops before the rest goes
};

TEST_F(ReceiveThreadTest, HandshakeAndIdentificationCarryTheBytesTheTessaronExpects) {
  Start();
  const auto handshake = Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(1));
  ASSERT_TRUE(handshake);
  const TIdBytes greeting{'5', '8', '4', '0', '9', '8', '2', '6'};
  EXPECT_EQ(handshake->Greeting, greeting);
  EXPECT_TRUE(std::equal(greeting.begin(), greeting.end(), handshake->Proof.begin()));

  const auto identification = Peer.ReceiveFrame();
  ASSERT_TRUE(identification);
  const auto header = HeaderToBytes(identification->Header);
  EXPECT_EQ(TIdBytes(header.begin(), header.end()),
            (TIdBytes{0x99, 0x06, 0x76, 0x01, 0x01, 0, 0, 0, 0x1E, 0, 0, 0, 0x0C, 0, 0, 0}));
  TIdBytes payload{0, 0, 0, 1, 0, 0, 0, 0x0A, 0, 0, 0, 0x08};
  const TIdBytes computer = Utf16Le(u"HOST1");
  const TIdBytes user = Utf16Le(u"user");
  payload.insert(payload.end(), computer.begin(), computer.end());
  payload.insert(payload.end(), user.begin(), user.end());
  payload.insert(payload.end(), {0, 0});  // the second block ends in 2 zero bytes
  EXPECT_EQ(identification->Blocks, payload);

  EXPECT_TRUE(Events.WaitForEvents(Established));
  EXPECT_EQ(Events.Keys(), std::vector<TAESDataBlock>{TTessaronTestPeer::MakeKey(1)});
  EXPECT_FALSE(Peer.ReceiveRaw(1, 100ms));  // nothing awaited, nothing more written
  EXPECT_TRUE(Log.Lines().empty());
}

TEST_F(ReceiveThreadTest, EachLossIsReportedOnceAndEachRestoreAfterTheNewKey) {
  Start();
  Handshake(1);
  ASSERT_TRUE(Events.WaitForEvents(Established));

  Peer.CloseConnection();
  ASSERT_TRUE(Peer.AcceptAndClose());  // failed reconnects raise nothing further
  ASSERT_TRUE(Peer.AcceptAndClose());
  Handshake(2);
  EXPECT_TRUE(Events.WaitForEvents(EstablishedLostRestored));

  Peer.CloseConnection();
  Handshake(3);
  EXPECT_TRUE(Events.WaitForEvents({"key", "established", "lost", "key", "restored", "lost", "key", "restored"}));
  EXPECT_EQ(Events.Keys(), (std::vector<TAESDataBlock>{TTessaronTestPeer::MakeKey(1), TTessaronTestPeer::MakeKey(2),
                                                       TTessaronTestPeer::MakeKey(3)}));
  EXPECT_TRUE(Log.Lines().empty());
}

TEST_F(ReceiveThreadTest, UnfinishedHandshakesRaiseNoEventAndNoLogLine) {
  CreateThread();
  Thread->HandshakeReadTimeout = 200;
  Peer.StopListening();
  Thread->Start();
  std::this_thread::sleep_for(100ms);  // several refused connects
  Peer.Listen();
  ASSERT_TRUE(Peer.AcceptAndClose());  // closed before the session key
  ASSERT_TRUE(Peer.Accept());          // the session key never comes
  EXPECT_TRUE(Peer.ReceiveRaw(8));
  EXPECT_TRUE(Peer.WaitForClientClose());
  EXPECT_TRUE(Events.Events().empty());

  // On a busy machine the short key time-out may also end a handshake meant to succeed;
  // the thread then simply tries again.
  std::optional<TTessaronTestPeer::THandshake> handshake;
  for (int attempt = 0; attempt < 10 && !handshake; ++attempt) {
    handshake = Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(1));
  }
  ASSERT_TRUE(handshake);
  EXPECT_TRUE(Events.WaitForEvents(Established));
  EXPECT_TRUE(Log.Lines().empty());
}

TEST_F(ReceiveThreadTest, AWrongMagicIsLoggedAsSignedDecimalAndDropsTheConnection) {
  struct TCase {
    std::uint32_t Magic;
    std::string Logged;
  };
  const TCase cases[] = {
      {0xFFFFFFFF, "-1"},
      {0x99067601, "-1727629823"},  // the header written in network order
  };
  Start();
  Handshake(1);
  std::uint8_t keySeed = 2;
  std::vector<std::pair<std::int32_t, std::string>> expected;
  for (const TCase& sample : cases) {
    Peer.SendFrame({sample.Magic, 1002, 0, 0}, {});
    EXPECT_TRUE(Peer.WaitForClientClose());
    Handshake(keySeed++);
    expected.emplace_back(2, "TKolvexClientReceiveThread.Execute --> Invalid magic. (" + sample.Logged +
                                 ") Closing connection");
  }
  EXPECT_TRUE(Events.WaitForEvents({"key", "established", "lost", "key", "restored", "lost", "key", "restored"}));
  ExpectErrorLines(Log, expected);
  EXPECT_EQ(Queue->QueueSize(), 0u);
}

TEST_F(ReceiveThreadTest, FramesAreQueuedWithTheirPayloadBlocksAsRead) {
  Start();
  Handshake(1);
  TIdBytes padded(16);
  for (std::size_t i = 0; i < padded.size(); ++i) {
    padded[i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  TIdBytes seventeen(17, 0x11);
  Peer.SendFrame(Header(1010, 0), {});
  Peer.SendFrame(Header(1009, 5, 4), padded);                   // the sender's padding stays
  Peer.SendFrame({TKolvexClientPacketHeader::KolvexMagic, 1003, 0x80000000, 0}, {});  // no payload read
  Peer.SendFrame(Header(1005, 17), seventeen);

  auto command = NextReceived();
  ASSERT_TRUE(command);
  EXPECT_EQ(command->CommandHeader(), Header(1010, 0));
  EXPECT_TRUE(command->Data().empty());
  command = NextReceived();
  ASSERT_TRUE(command);
  EXPECT_EQ(command->CommandHeader(), Header(1009, 5, 4));
  EXPECT_EQ(command->Data(), padded);
  command = NextReceived();
  ASSERT_TRUE(command);
  EXPECT_EQ(command->CommandHeader().Command, 1003u);
  EXPECT_TRUE(command->Data().empty());
  command = NextReceived();
  ASSERT_TRUE(command);
  seventeen.resize(32, 0);
  EXPECT_EQ(command->Data(), seventeen);
  EXPECT_TRUE(Log.Lines().empty());
}

TEST_F(ReceiveThreadTest, APartialHeaderWaitsInTheInputBufferAcrossIdleTimeOuts) {
  Start();
  Handshake(1);
  const TIdBytes frame = Peer.EncodeFrame(Header(1011, 0), {});
  Peer.SendRaw(TIdBytes(frame.begin(), frame.begin() + 7));
  std::this_thread::sleep_for(200ms);  // several header read time-outs
  Peer.SendRaw(TIdBytes(frame.begin() + 7, frame.end()));
  const auto command = NextReceived();
  ASSERT_TRUE(command);
  EXPECT_EQ(command->CommandHeader(), Header(1011, 0));
  EXPECT_EQ(Events.Events(), Established);
  EXPECT_TRUE(Log.Lines().empty());
}

TEST_F(ReceiveThreadTest, AFrameBeyondTheSizeBoundIsLoggedAndDropsTheConnection) {
  CreateThread();
  EXPECT_EQ(Thread->MaxFrameSize, 64 * 1024 * 1024);
  Thread->MaxFrameSize = 32;
  Thread->Start();
  Handshake(1);
  Peer.SendFrame(Header(1008, 32), TIdBytes(32, 7));  // at the bound: accepted
  const auto accepted = NextReceived();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->Data(), TIdBytes(32, 7));

  Peer.SendFrame(Header(1008, 33), TIdBytes(33, 7));
  EXPECT_TRUE(Peer.WaitForClientClose());
  Handshake(2);
  EXPECT_TRUE(Events.WaitForEvents(EstablishedLostRestored));
  ExpectErrorLines(
      Log, {{2, "TKolvexClientReceiveThread.Execute --> Frame too large. CMD: (1008) Size: (33) Closing connection"}});
  EXPECT_EQ(Queue->QueueSize(), 0u);
}

TEST_F(ReceiveThreadTest, AHugeAnnouncedFrameIsRejectedWithTheDefaultBound) {
  Start();
  Handshake(1);
  Peer.SendFrame(Header(1008, 0x7FFFFFFF), {});
  EXPECT_TRUE(Peer.WaitForClientClose());
  ASSERT_TRUE(Log.WaitFor("", 1));
  EXPECT_EQ(Log.Lines()[0].Code, 2);
}

// The payload read times out (false) or the peer closes with the frame half sent (true).
class UnfinishedPayloadTest : public ReceiveThreadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnfinishedPayloadTest, DropsTheConnectionWithoutALogLine) {
  const bool peerCloses = GetParam();
  CreateThread();
  Thread->PayloadReadTimeout = 100;
  Thread->Start();
  Handshake(1);
  const TIdBytes frame = Peer.EncodeFrame(Header(1009, 20), TIdBytes(20, 3));
  Peer.SendRaw(TIdBytes(frame.begin(), frame.begin() + 16 + 16));  // one of two payload blocks
  if (peerCloses) {
    Peer.CloseConnection();
  } else {
    EXPECT_TRUE(Peer.WaitForClientClose());
  }
  Handshake(2);
  EXPECT_TRUE(Events.WaitForEvents(EstablishedLostRestored));
  EXPECT_TRUE(Log.Lines().empty());
  EXPECT_EQ(Queue->QueueSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(TimeOutOrClose, UnfinishedPayloadTest, ::testing::Bool());

TEST_F(ReceiveThreadTest, AFullReceiveQueueLosesTheFrameButKeepsTheLink) {
  Start(1);
  Handshake(1);
  Peer.SendFrame(Header(1001, 0), {});
  Peer.SendFrame(Header(1002, 0), {});
  ASSERT_TRUE(Log.WaitFor("", 1));
  ExpectErrorLines(
      Log, {{7, "TSpoolerInterface --> System load is too high! The receive queue is full. CMD: (1002)"}});

  EXPECT_EQ(NextReceived()->CommandHeader().Command, 1001u);
  Peer.SendFrame(Header(1003, 0), {});
  const auto next = NextReceived();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->CommandHeader().Command, 1003u);
  EXPECT_EQ(Events.Events(), Established);
}

TEST_F(ReceiveThreadTest, AFailingHandlerIsLoggedAndTheLinkStays) {
  CreateThread();
  Thread->OnConnectionEstablished = [] { throw std::runtime_error("handler failed"); };
  Thread->Start();
  Handshake(1);
  ASSERT_TRUE(Log.WaitFor("", 1));
  ExpectErrorLines(Log, {{2, "TKolvexClientReceiveThread.Execute --> Exception: handler failed"}});

  Peer.SendFrame(Header(1012, 0), {});
  const auto command = NextReceived();
  ASSERT_TRUE(command);
  EXPECT_EQ(command->CommandHeader().Command, 1012u);
  EXPECT_EQ(Events.Events(), std::vector<std::string>{"key"});
}

// A peer that fails every link the same way, right after it is made: at once, after the
// handshake, or after one valid frame.
enum class TFailingPeer { ClosesAtOnce, SendsAWrongMagic, SendsAFrameThenAWrongMagic };
const char* const FailingPeerNames[] = {"ClosesAtOnce", "SendsAWrongMagic", "SendsAFrameThenAWrongMagic"};

class FailingPeerTest : public ReceiveThreadTest, public ::testing::WithParamInterface<TFailingPeer> {
protected:
  // Serves the client's links for the whole window, failing each; returns how many there were.
  int ServeFailingLinks(std::chrono::milliseconds window) {
    const auto until = std::chrono::steady_clock::now() + window;
    int links = 0;
    for (std::uint8_t seed = 1;; ++seed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left <= 0ms) {
        return links;
      }
      if (GetParam() == TFailingPeer::ClosesAtOnce) {
        links += Peer.AcceptAndClose(left) ? 1 : 0;
      } else if (Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(seed), left) && Peer.ReceiveFrame(left)) {
        ++links;
        if (GetParam() == TFailingPeer::SendsAFrameThenAWrongMagic) {
          Peer.SendFrame(Header(1007, 0), {});
          EXPECT_TRUE(NextReceived());  // read whole, and the queue stays empty
        }
        Peer.SendFrame({0xFFFFFFFF, 1002, 0, 0}, {});
        Peer.WaitForClientClose(left);
      }
    }
  }
};

// Without pacing the client would come back every 20 ms (closed at once) or at once (wrong
// magic): well over a hundred links in the window. The bounds are loose on purpose.
TEST_P(FailingPeerTest, GetsPacedAttemptsAndABoundedLog) {
  CreateThread();
  Thread->ReconnectBackOff = TReconnectBackOff{};
  Thread->Start();
  const int links = ServeFailingLinks(3s);
  EXPECT_GE(links, 3) << "the client keeps trying";
  EXPECT_LE(links, 20);
  EXPECT_LE(Log.Lines().size(), static_cast<std::size_t>(links));
  if (GetParam() == TFailingPeer::ClosesAtOnce) {
    EXPECT_TRUE(Log.Lines().empty());
  }
}

// With short pauses there are many links, but the same line is logged once per back-off step.
TEST_P(FailingPeerTest, LogsARepeatedLineOncePerBackOffStep) {
  CreateThread();
  Thread->ReconnectBackOff = TReconnectBackOff{};
  Thread->ReconnectBackOff.FirstPause = 2ms;
  Thread->ReconnectBackOff.MaxPause = 4ms;
  Thread->Start();
  const int links = ServeFailingLinks(2s);
  EXPECT_GE(links, 10);
  EXPECT_LE(Log.Lines().size(), 4u);  // steps 0 (twice: the first quick failure is not paced), 1 and 2
}

INSTANTIATE_TEST_SUITE_P(EveryLink, FailingPeerTest,
                         ::testing::Values(TFailingPeer::ClosesAtOnce, TFailingPeer::SendsAWrongMagic,
                                           TFailingPeer::SendsAFrameThenAWrongMagic),
                         [](const ::testing::TestParamInfo<TFailingPeer>& peer) {
                           return std::string(FailingPeerNames[static_cast<int>(peer.param)]);
                         });

// After a storm, a link that stays up is healthy: its loss is followed by a reconnect at the
// usual pace, not by the longest pause of the storm.
TEST_F(ReceiveThreadTest, ALinkThatStaysUpEndsTheBackOff) {
  CreateThread();
  Thread->ReconnectBackOff = TReconnectBackOff{};
  Thread->ReconnectBackOff.QuickLinkTime = 300ms;
  Thread->ReconnectBackOff.FirstPause = 500ms;  // the next pause would be 2 s after a quick link
  Thread->Start();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Peer.AcceptAndClose());
  }
  Handshake(1);
  std::this_thread::sleep_for(400ms);
  Peer.CloseConnection();
  const auto lost = std::chrono::steady_clock::now();
  ASSERT_TRUE(Peer.Accept());
  EXPECT_LT(std::chrono::steady_clock::now() - lost, 1500ms);
}

TEST_F(ReceiveThreadTest, AThreadNeverStartedOrStoppedWhileConnectingEndsCleanly) {
  CreateThread();
  Thread.reset();
  Peer.StopListening();
  Start();
  std::this_thread::sleep_for(50ms);
  Thread.reset();
  EXPECT_TRUE(Events.Events().empty());
}

}  // namespace
