#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "link/KolvexClientReceiveThread.h"
#include "link/KolvexClientSendThread.h"
#include "link/LogLineRecorder.h"
#include "support/ControlledTCPClient.h"
#include "support/TessaronTestPeer.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// The receive and send threads wired to each other as the link's owner wires them: the key
// first, then the send thread let go; held back again at a loss.
class LinkThreadsTest : public ::testing::Test {
protected:
  LinkThreadsTest() {
    Client.SetHost(u"127.0.0.1");
    Client.SetPort(Peer.Port());
    Client.SetConnectTimeout(5000);
    ReceiveThread.HeaderReadTimeout = 20;
    // The peer drops links in quick succession on purpose; the pacing has tests of its own.
    ReceiveThread.ReconnectBackOff.QuickLinkTime = 0ms;
    SendThread.DisconnectedPause = 1ms;
    SendThread.EmptyQueuePause = 1ms;
    ReceiveThread.OnKeyNegotiated = [this](const TAESDataBlock& key) { SendThread.SetSessionKey(key); };
    ReceiveThread.OnConnectionEstablished = [this] { SendThread.SetConnected(true); };
    ReceiveThread.OnConnectionRestored = [this] { SendThread.SetConnected(true); };
    ReceiveThread.OnConnectionLost = [this] { SendThread.SetConnected(false); };
  }

  ~LinkThreadsTest() override {
    Peer.StopListening();
    Peer.CloseConnection();
    ReceiveThread.TerminateAndWait();
    SendThread.TerminateAndWait();
  }

  TTessaronTestPeer Peer;
  TLogLineRecorder Log;
  TControlledTCPClient Client;
  TKolvexClientCommandQueue ReceiveQueue{1000, 10ms, 10ms};
  TKolvexClientCommandQueue SendQueue{100, 10ms, 5ms};
  TKolvexClientSendThread SendThread{Client, SendQueue};
  TKolvexClientReceiveThread ReceiveThread{Client, ReceiveQueue, PresharedAESKey, u"user", u"host"};
};

const TIdBytes Greeting{'5', '8', '4', '0', '9', '8', '2', '6'};

// A new connection begins with the plain greeting, the proof of the session key and command 1,
// with nothing of an earlier frame mixed in.
void ExpectIntactHandshakeAndIdentification(TTessaronTestPeer& peer, const TTessaronTestPeer::THandshake& handshake) {
  EXPECT_EQ(handshake.Greeting, Greeting);
  EXPECT_TRUE(std::equal(Greeting.begin(), Greeting.end(), handshake.Proof.begin()));
  const auto identification = peer.ReceiveFrame();
  ASSERT_TRUE(identification);
  EXPECT_EQ(identification->Header.Command, 1u);
}

// A frame that is being written when the link is lost holds the loss back until it is done, so
// it cannot reach the next connection in the middle of its handshake. Its write met the closed
// connection, so it leaves once, after the handshake, on the next one.
TEST_F(LinkThreadsTest, AFrameInFlightAtALossStaysOutOfTheNextHandshakeAndLeavesOnceAfterIt) {
  ReceiveThread.Start();
  SendThread.Start();
  ASSERT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(1)));
  ASSERT_TRUE(Peer.ReceiveFrame());  // identification
  ASSERT_TRUE(WaitUntil([&] { return SendThread.Connected(); }));

  Client.HoldNextFlush = true;
  auto inFlight = std::make_unique<TKolvexClientCommand>();
  inFlight->SetCommandHeader({TKolvexClientPacketHeader::KolvexMagic, 9, 16, 16});
  inFlight->SetData(TIdBytes(16, 9));
  ASSERT_TRUE(SendQueue.PushItem(inFlight));
  ASSERT_TRUE(WaitUntil([&] { return Client.FlushHeld.load(); }));
  Peer.CloseConnection();
  std::this_thread::sleep_for(100ms);  // time enough to reconnect, were the loss not held back
  Client.Release();

  const auto handshake = Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(2));
  ASSERT_TRUE(handshake);
  ExpectIntactHandshakeAndIdentification(Peer, *handshake);
  const auto kept = Peer.ReceiveFrame();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Header.Command, 9u);
  EXPECT_EQ(kept->Payload(), TIdBytes(16, 9));
  EXPECT_FALSE(Peer.ReceiveRaw(1, 100ms));  // once only
}

// Commands keep coming while the Tessaron drops the link again and again: every new connection
// begins with an intact handshake and the identification, and every frame on it carries the
// new key.
TEST_F(LinkThreadsTest, UnderSteadyTrafficEveryConnectionBeginsWithAnIntactHandshake) {
  std::atomic<bool> producing{true};
  std::thread producer([&] {
    std::uint32_t sequence = 0;
    while (producing) {
      auto command = std::make_unique<TKolvexClientCommand>();
      TIdBytes payload(4);
      SetInteger(payload, 0, static_cast<std::int32_t>(sequence++));
      command->SetCommandHeader({TKolvexClientPacketHeader::KolvexMagic, 9, 4, 4});
      command->SetData(std::move(payload));
      SendQueue.PushItem(command);
      std::this_thread::sleep_for(200us);
    }
  });
  ReceiveThread.Start();
  SendThread.Start();

  std::int32_t lastSequence = -1;
  for (std::uint8_t connection = 1; connection <= 8; ++connection) {
    SCOPED_TRACE(connection);
    const auto handshake = Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(connection));
    ASSERT_TRUE(handshake);
    ExpectIntactHandshakeAndIdentification(Peer, *handshake);
    for (int i = 0; i < 20; ++i) {
      const auto frame = Peer.ReceiveFrame();
      ASSERT_TRUE(frame);
      ASSERT_EQ(frame->Header.Magic, TKolvexClientPacketHeader::KolvexMagic);
      ASSERT_EQ(frame->Header.Command, 9u);
      const std::int32_t sequence = GetInteger(frame->Payload(), 0);
      EXPECT_GT(sequence, lastSequence);  // in order; a frame lost in a failed write leaves a gap
      lastSequence = sequence;
    }
    Peer.CloseConnection();
  }
  producing = false;
  producer.join();
  // A write that met the closed connection is the only thing that may be logged.
  for (const auto& line : Log.Lines()) {
    EXPECT_EQ(line.Text.rfind("TKolvexClientSendThread.Execute --> Exception writing TCP data: ", 0), 0u);
  }
}

}  // namespace
