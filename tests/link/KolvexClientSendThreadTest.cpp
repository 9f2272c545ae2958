#include "link/KolvexClientSendThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "link/LogLineRecorder.h"
#include "support/ControlledTCPClient.h"
#include "support/TessaronTestPeer.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

std::unique_ptr<TKolvexClientCommand> Command(std::uint32_t code, TIdBytes payload = {}) {
  auto command = std::make_unique<TKolvexClientCommand>();
  const auto size = static_cast<std::uint32_t>(payload.size());
  command->SetCommandHeader({TKolvexClientPacketHeader::KolvexMagic, code, size, size});
  command->SetData(std::move(payload));
  return command;
}

class SendThreadTest : public ::testing::Test {
protected:
  SendThreadTest() {
    Client.SetHost(u"127.0.0.1");
    Client.SetPort(Peer.Port());
    Client.SetConnectTimeout(5000);
    Connect();
    Thread.DisconnectedPause = 5ms;
    Thread.EmptyQueuePause = 5ms;
    Thread.FailurePause = 5ms;
    UseKey(1);
  }

  ~SendThreadTest() override { Thread.TerminateAndWait(); }

  void Connect() {
    Client.Connect();
    ASSERT_TRUE(Peer.Accept());
  }

  void UseKey(std::uint8_t seed) {
    Thread.SetSessionKey(TTessaronTestPeer::MakeKey(seed));
    Peer.SetSessionKey(TTessaronTestPeer::MakeKey(seed));
  }

  void Push(std::unique_ptr<TKolvexClientCommand> command) { ASSERT_TRUE(Queue.PushItem(command)); }

  // The commands of the next frames that reach the peer.
  std::vector<std::uint32_t> ReceiveCommands(std::size_t count) {
    std::vector<std::uint32_t> commands;
    for (std::size_t i = 0; i < count; ++i) {
      const auto frame = Peer.ReceiveFrame();
      if (!frame) {
        break;
      }
      EXPECT_EQ(frame->Header.Magic, TKolvexClientPacketHeader::KolvexMagic);
      commands.push_back(frame->Header.Command);
    }
    return commands;
  }

  TTessaronTestPeer Peer;
  TLogLineRecorder Log;
  TControlledTCPClient Client;
  TKolvexClientCommandQueue Queue{100, 10ms, 20ms};
  TKolvexClientSendThread Thread{Client, Queue};
};

TEST_F(SendThreadTest, FramesLeaveInQueueOrderAsHeaderBlockAndPaddedPayload) {
  const TIdBytes sixteen(16, 0x16);
  const TIdBytes seventeen(17, 0x17);
  Thread.SetConnected(true);
  Thread.Start();
  Push(Command(11));
  Push(Command(3, sixteen));
  Push(Command(9, seventeen));
  Push(Command(7));

  const auto keepAlive = Peer.ReceiveFrame();
  ASSERT_TRUE(keepAlive);
  EXPECT_EQ(keepAlive->Header, (TKolvexClientPacketHeader{TKolvexClientPacketHeader::KolvexMagic, 11, 0, 0}));
  const auto oneBlock = Peer.ReceiveFrame();
  ASSERT_TRUE(oneBlock);
  EXPECT_EQ(oneBlock->Blocks, sixteen);
  const auto twoBlocks = Peer.ReceiveFrame();
  ASSERT_TRUE(twoBlocks);
  TIdBytes padded = seventeen;
  padded.resize(32, 0);
  EXPECT_EQ(twoBlocks->Blocks, padded);
  EXPECT_EQ(ReceiveCommands(1), std::vector<std::uint32_t>{7});  // the stream stayed in step
  EXPECT_FALSE(Peer.ReceiveRaw(1, 50ms));
  EXPECT_TRUE(Log.Lines().empty());
}

TEST_F(SendThreadTest, CommandsQueuedWhileDownLeaveInOrderWithTheNewKey) {
  Thread.Start();
  for (std::uint32_t command = 2; command <= 5; ++command) {
    Push(Command(command, TIdBytes(command, 1)));
  }
  EXPECT_FALSE(Peer.ReceiveRaw(1, 100ms));  // nothing is written while down
  EXPECT_EQ(Queue.QueueSize(), 4u);

  UseKey(2);
  Thread.SetConnected(true);
  EXPECT_EQ(ReceiveCommands(4), (std::vector<std::uint32_t>{2, 3, 4, 5}));
}

// The command whose write met the broken link never left whole: it is kept and leaves first on
// the next connection, ahead of the commands that waited behind it.
TEST_F(SendThreadTest, ANetworkFailureKeepsThatCommandAndTakesTheLinkDown) {
  Thread.SetConnected(true);
  Thread.Start();
  Client.Disconnect();  // the connection went away under the thread
  Push(Command(9, {1, 2, 3}));
  ASSERT_TRUE(WaitUntil([&] { return !Thread.Connected(); }));
  Push(Command(11));
  Push(Command(7));

  ASSERT_EQ(Log.Lines().size(), 1u);
  const auto line = Log.Lines()[0];
  EXPECT_EQ(line.Code, 2);
  EXPECT_EQ(line.Text.rfind("TKolvexClientSendThread.Execute --> Exception writing TCP data: ", 0), 0u);
  EXPECT_EQ(Queue.QueueSize(), 2u);  // the commands behind it wait for the link

  Connect();
  UseKey(2);
  Thread.SetConnected(true);
  const auto kept = Peer.ReceiveFrame();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Header.Command, 9u);
  EXPECT_EQ(kept->Payload(), (TIdBytes{1, 2, 3}));
  EXPECT_EQ(ReceiveCommands(2), (std::vector<std::uint32_t>{11, 7}));
  EXPECT_FALSE(Peer.ReceiveRaw(1, 50ms));
  EXPECT_EQ(Log.Lines().size(), 1u);
}

// At a stop, what is still queued is written while the link is up; with the link down, each
// answer left over is logged with its print job, and nothing of its password.
TEST_F(SendThreadTest, AStopWritesWhatIsQueuedWhileUpAndLogsTheAnswersLeftWhileDown) {
  constexpr std::uint32_t queued = 20;
  for (std::uint32_t i = 0; i < queued; ++i) {
    Push(Command(i + 1 < queued ? 11 : 9, TIdBytes{0, 0, 0, 6}));
  }
  Thread.SetConnected(true);
  Thread.Start();
  Thread.TerminateAndWait();  // the stop comes before the thread has taken anything
  std::vector<std::uint32_t> expected(queued, 11);
  expected.back() = 9;
  EXPECT_EQ(ReceiveCommands(queued), expected);
  EXPECT_TRUE(Log.Lines().empty());

  TKolvexClientSendThread down{Client, Queue};
  for (std::int32_t job : {7, 8}) {
    TIdBytes payload{'s', 'e', 'c', 'r', 'e', 't', 0, 0};
    SetInteger(payload, 0, job);
    Push(Command(9, payload));
  }
  down.Start();
  down.TerminateAndWait();
  const auto lines = Log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Code, 7);
  EXPECT_EQ(lines[0].Text, "TKolvexClientSendThread --> Stopped before the answer could be sent. Print job: (7)");
  EXPECT_EQ(lines[1].Text, "TKolvexClientSendThread --> Stopped before the answer could be sent. Print job: (8)");
  EXPECT_FALSE(Peer.ReceiveRaw(1, 50ms));
}

TEST_F(SendThreadTest, AStopEndsTheWaitForTheNextCommand) {
  TKolvexClientCommandQueue idleQueue{100, 1h, 1h};
  TKolvexClientSendThread idle{Client, idleQueue};
  idle.SetConnected(true);
  idle.Start();
  std::this_thread::sleep_for(50ms);  // waiting for a command
  const auto stop = std::chrono::steady_clock::now();
  idle.TerminateAndWait();
  EXPECT_LT(std::chrono::steady_clock::now() - stop, 30s) << "instead of the hour of the queue's wait";
}

TEST_F(SendThreadTest, AFailureOutsideTheNetworkOnlyDropsTheCommand) {
  Thread.SetConnected(true);
  Client.FailNextFlush = true;
  Push(Command(9));
  Push(Command(11));
  Thread.Start();
  EXPECT_EQ(ReceiveCommands(1), std::vector<std::uint32_t>{11});
  ASSERT_EQ(Log.Lines().size(), 1u);
  EXPECT_EQ(Log.Lines()[0].Code, 2);
  EXPECT_EQ(Log.Lines()[0].Text, "TKolvexClientSendThread.Execute --> Exception writing TCP data: encryption failed");
  EXPECT_TRUE(Thread.Connected());
  EXPECT_TRUE(Client.Connected());
}

TEST_F(SendThreadTest, GoingDownWaitsForTheFrameBeingWrittenAndStopsTheNext) {
  Thread.SetConnected(true);
  Client.HoldNextFlush = true;
  Push(Command(9, TIdBytes(20, 9)));
  Thread.Start();
  ASSERT_TRUE(WaitUntil([&] { return Client.FlushHeld.load(); }));

  std::atomic<bool> down{false};
  std::thread receiveThread([&] {
    Thread.SetConnected(false);
    down = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(down);  // the header block is out, the payload not yet
  Client.Release();
  receiveThread.join();
  Push(Command(11));

  const auto frame = Peer.ReceiveFrame();  // the frame in progress arrives whole
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Payload(), TIdBytes(20, 9));
  EXPECT_FALSE(Peer.ReceiveRaw(1, 100ms));  // and nothing after it while down
}

// A command taken off the queue while the link goes down is kept and leaves first, with the key
// of the next connection, once the link is up again.
TEST_F(SendThreadTest, ACommandTakenJustBeforeALossLeavesAfterTheRestoreWithTheNewKey) {
  TKolvexClientCommandQueue slowQueue{100, 10ms, 10s};
  TKolvexClientSendThread thread{Client, slowQueue};
  thread.SetSessionKey(TTessaronTestPeer::MakeKey(1));
  thread.SetConnected(true);
  thread.Start();
  auto first = Command(2);
  ASSERT_TRUE(slowQueue.PushItem(first));
  EXPECT_EQ(ReceiveCommands(1), std::vector<std::uint32_t>{2});
  std::this_thread::sleep_for(20ms);  // usually waiting in the take again by now

  thread.SetConnected(false);
  auto taken = Command(9);
  auto queued = Command(11);
  ASSERT_TRUE(slowQueue.PushItem(taken));
  ASSERT_TRUE(slowQueue.PushItem(queued));
  EXPECT_FALSE(Peer.ReceiveRaw(1, 100ms));

  thread.SetSessionKey(TTessaronTestPeer::MakeKey(2));
  Peer.SetSessionKey(TTessaronTestPeer::MakeKey(2));
  thread.SetConnected(true);
  EXPECT_EQ(ReceiveCommands(2), (std::vector<std::uint32_t>{9, 11}));

  thread.Terminate();
  auto wake = Command(11);  // ends the long take at once
  ASSERT_TRUE(slowQueue.PushItem(wake));
  thread.WaitFor();
}

}  // namespace
