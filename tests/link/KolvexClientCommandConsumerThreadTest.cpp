/*
 * Tests the consumer thread that takes frames off a TKolvexClientCommandQueue and passes each one
 * to OnCommandReceived. The handler runs on that thread, so it records commands under FLock, and
 * the test reads them through Handled. TLogLineRecorder captures the error lines the thread logs.
 */
#include "link/KolvexClientCommandConsumerThread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "LogLineRecorder.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

std::unique_ptr<TKolvexClientCommand> Received(std::uint32_t command, TIdBytes data) {
  auto received = std::make_unique<TKolvexClientCommand>();
  // The header's size field matches the data length, which is what the handler's EXPECT_EQ checks.
  // The fourth field is zero.
  received->SetCommandHeader({TKolvexClientPacketHeader::KolvexMagic, command,
                              static_cast<std::uint32_t>(data.size()), 0});
  received->SetData(std::move(data));
  return received;
}

class CommandConsumerThreadTest : public ::testing::Test {
protected:
  void Push(std::uint32_t command, TIdBytes data = {}) {
    auto received = Received(command, std::move(data));
    // A failed ASSERT here only leaves Push, so the test goes on unless it checks for failure
    // itself.
    ASSERT_TRUE(FQueue.PushItem(received));
  }

  std::vector<std::uint32_t> Handled() {
    std::lock_guard<std::mutex> lock(FLock);
    return FHandled;
  }

  TLogLineRecorder FLog;
  // The short 50 ms waits let each test end quickly. AStopEndsTheWaitForTheNextFrame uses an hour
  // to show that the stop, not the wait, ends the thread.
  TKolvexClientCommandQueue FQueue{10, 50ms, 50ms};
  std::mutex FLock;
  std::vector<std::uint32_t> FHandled;
};

TEST_F(CommandConsumerThreadTest, HandsFramesOnInOrderAndGoesOnAfterAFailingHandler) {
  TKolvexClientCommandConsumerThread thread(FQueue);
  thread.OnCommandReceived = [this](const TKolvexClientPacketHeader& header, const TIdBytes& data) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FHandled.push_back(header.Command);
    }
    EXPECT_EQ(data.size(), header.Size);
    // The throw on the middle frame checks that 1003 is still handled and that the failure costs
    // exactly one error line with code 2.
    if (header.Command == 1002) {
      throw std::runtime_error("handler failed");
    }
  };
  Push(1001, {1, 2, 3});
  Push(1002);
  Push(1003, {4});
  thread.Start();

  ASSERT_TRUE(WaitUntil([&] { return Handled().size() == 3; }));
  EXPECT_EQ(Handled(), (std::vector<std::uint32_t>{1001, 1002, 1003}));
  ASSERT_TRUE(FLog.WaitFor("TKolvexClientCommandConsumerThread.Execute --> Exception: handler failed"));
  const auto lines = FLog.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Level, llError);
  EXPECT_EQ(lines[0].Code, 2);
}

TEST_F(CommandConsumerThreadTest, WithoutHandlerTheFramesStayQueuedAndTheThreadStops) {
  Push(1001);
  {
    TKolvexClientCommandConsumerThread thread(FQueue);
    thread.Start();
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(FQueue.QueueSize(), 1u);
  EXPECT_TRUE(FLog.Lines().empty());
}

TEST_F(CommandConsumerThreadTest, AStopEndsTheWaitForTheNextFrame) {
  TKolvexClientCommandQueue queue{10, 1h, 1h};
  const auto started = std::chrono::steady_clock::now();
  {
    TKolvexClientCommandConsumerThread thread(queue);
    thread.OnCommandReceived = [](const TKolvexClientPacketHeader&, const TIdBytes&) {};
    thread.Start();
    std::this_thread::sleep_for(50ms);  // waiting for a frame
  }
  // The loose 30 s bound only has to separate a prompt stop from the hour-long queue wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "instead of the hour of the queue's wait";
}

}  // namespace
