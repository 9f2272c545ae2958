#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ManagerFixture.h"
#include "platform/TextConversion.h"

namespace {

class PrintJobWorkflowStress : public ManagerFixture {};

std::u16string TagDataFor(std::int32_t printJobID) { return u"tag-" + Utf8ToUtf16(std::to_string(printJobID)); }

// The three threads that share the list, over thousands of actions: the command consumer adds
// what the test Tessaron requests, a simulated window takes and answers, and the reaction
// thread sends and removes. Every answer must reach the Tessaron exactly once and intact.
TEST_F(PrintJobWorkflowStress, EveryAnswerReachesTheServerExactlyOnce) {
  constexpr std::int32_t ActionCount = 3000;
  // Requests ahead of answers, kept well below the receive queue's depth so none is dropped.
  constexpr std::int32_t MaxOutstanding = 300;
  CreateManager(std::chrono::milliseconds(1));
  StartAndConnect();

  std::atomic<std::int32_t> received{0};
  std::atomic<bool> stop{false};
  std::thread server([&] {
    for (std::int32_t printJobID = 1; printJobID <= ActionCount && !stop; ++printJobID) {
      while (printJobID - received > MaxOutstanding && !stop) {
        std::this_thread::yield();
      }
      SendUserDetailsRequired(printJobID, u"document");
    }
  });
  std::thread window([&] {
    while (!stop) {
      TPrintJobAction* action = Manager->PrintJobActions().GetAction();
      if (action == nullptr) {
        std::this_thread::yield();
        continue;
      }
      // MessageType and PrintJobID were set before the action was listed; the answer is
      // written under the lock, and the action is not touched again afterwards.
      const std::int32_t printJobID = action->PrintJobID();
      Answer(*action, TagDataFor(printJobID), u"pw", printJobID % 2 == 0);
    }
  });

  std::vector<int> answersPerJob(ActionCount + 1, 0);
  for (std::int32_t i = 0; i < ActionCount; ++i) {
    const auto answer = ReceiveUserDetails();
    if (!answer) {
      ADD_FAILURE() << "only " << i << " answers arrived";
      break;
    }
    if (answer->PrintJobID < 1 || answer->PrintJobID > ActionCount) {
      ADD_FAILURE() << "an answer for print job " << answer->PrintJobID;
      break;
    }
    ++answersPerJob[static_cast<std::size_t>(answer->PrintJobID)];
    EXPECT_EQ(answer->TagData, TagDataFor(answer->PrintJobID));
    EXPECT_EQ(answer->Cancel, answer->PrintJobID % 2 == 0);
    ++received;
  }
  EXPECT_TRUE(WaitUntil([&] { return Manager->PrintJobActions().Count() == 0; }));
  stop = true;
  server.join();
  window.join();

  for (std::int32_t printJobID = 1; printJobID <= ActionCount; ++printJobID) {
    ASSERT_EQ(answersPerJob[static_cast<std::size_t>(printJobID)], 1) << "print job " << printJobID;
  }
  // Nothing more: no answer is sent twice.
  Manager.reset();
  EXPECT_FALSE(ReceiveUserDetails().has_value());
}

}  // namespace
