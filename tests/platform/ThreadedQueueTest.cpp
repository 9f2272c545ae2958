/*
 * Tests TThreadedQueue, a queue of unique_ptr items built with a capacity, two wait times and,
 * optionally, a weight function and a weight limit. PushItem takes the pointer by reference; it
 * moves the item in on success and leaves it with the caller on failure. PopItem hands items out
 * in order and returns null when nothing arrives in time. CancelWaits ends the waits in progress
 * and keeps later calls from waiting. TTrackedItem counts its own destructions to show what the
 * queue frees.
 */
#include "platform/ThreadedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct TTrackedItem {
  explicit TTrackedItem(int value, std::atomic<int>* destroyed = nullptr) : Value(value), Destroyed(destroyed) {}
  ~TTrackedItem() {
    if (Destroyed != nullptr) {
      ++*Destroyed;
    }
  }
  int Value;
  std::atomic<int>* Destroyed;
};

using TQueue = TThreadedQueue<TTrackedItem>;

TEST(ThreadedQueue, ItemsLeaveInTheOrderTheyCame) {
  TQueue queue(3, 10ms, 10ms);
  for (int value = 1; value <= 3; ++value) {
    auto item = std::make_unique<TTrackedItem>(value);
    ASSERT_TRUE(queue.PushItem(item));
    // A successful push moves the item out of the caller's pointer.
    EXPECT_EQ(item, nullptr);
  }
  EXPECT_EQ(queue.QueueSize(), 3u);
  for (int value = 1; value <= 3; ++value) {
    EXPECT_EQ(queue.PopItem()->Value, value);
  }
  EXPECT_EQ(queue.PopItem(), nullptr);  // empty: nothing after the pop time-out
}

TEST(ThreadedQueue, PushIntoAFullQueueFailsAndLeavesTheItemWithTheProducer) {
  TQueue queue(1, 10ms, 10ms);
  auto first = std::make_unique<TTrackedItem>(1);
  ASSERT_TRUE(queue.PushItem(first));
  auto second = std::make_unique<TTrackedItem>(2);
  EXPECT_FALSE(queue.PushItem(second));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Value, 2);
  EXPECT_EQ(queue.QueueSize(), 1u);

  std::unique_ptr<TTrackedItem> empty;
  EXPECT_FALSE(queue.PushItem(empty));
}

TEST(ThreadedQueue, WaitingPushAndPopAreServedByTheOtherSide) {
  TQueue queue(1, 10s, 10s);
  auto first = std::make_unique<TTrackedItem>(1);
  ASSERT_TRUE(queue.PushItem(first));
  std::thread consumer([&queue] {
    // The delay lets the main thread reach its push while the queue is still full, so that push
    // has to wait.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(queue.PopItem()->Value, 1);
    EXPECT_EQ(queue.PopItem()->Value, 2);  // waits for the push below
  });
  auto second = std::make_unique<TTrackedItem>(2);
  EXPECT_TRUE(queue.PushItem(second));  // waits until the consumer made room
  consumer.join();
  EXPECT_EQ(queue.QueueSize(), 0u);
}

// Items weigh their value; the queue holds at most 10 in all, but takes any one item when empty.
TEST(ThreadedQueue, AWeighedQueueIsFullOnceTheNextItemWouldExceedItsWeightLimit) {
  // Capacity of 5 items, each weighing its Value, with a limit of 10 in total.
  TQueue queue(5, 10ms, 10ms, [](const TTrackedItem& item) { return static_cast<std::size_t>(item.Value); }, 10);
  const auto push = [&queue](int value) {
    auto item = std::make_unique<TTrackedItem>(value);
    return queue.PushItem(item);
  };
  EXPECT_TRUE(push(6));
  EXPECT_FALSE(push(5));
  EXPECT_TRUE(push(4));  // exactly at the limit
  EXPECT_FALSE(push(1));
  EXPECT_EQ(queue.PopItem()->Value, 6);
  EXPECT_TRUE(push(5));
  EXPECT_EQ(queue.PopItem()->Value, 4);
  EXPECT_EQ(queue.PopItem()->Value, 5);

  EXPECT_TRUE(push(25)) << "an empty queue takes an item beyond the limit";
  EXPECT_FALSE(push(1)) << "but nothing beside it";
  EXPECT_EQ(queue.PopItem()->Value, 25);
  EXPECT_TRUE(push(1));
}

// The taking thread's stop: a waiting pop and a waiting push return at once, and later calls
// hand or take what they can without waiting.
TEST(ThreadedQueue, CancelledWaitsReturnAtOnceAndNoneWaitsAfterwards) {
  TQueue empty(1, 1h, 1h);
  TQueue full(1, 1h, 1h);
  auto first = std::make_unique<TTrackedItem>(1);
  ASSERT_TRUE(full.PushItem(first));
  const auto started = std::chrono::steady_clock::now();
  // Each thread starts a wait that would last an hour: the pop on an empty queue and the push into
  // a full one.
  std::thread pop([&empty] { EXPECT_EQ(empty.PopItem(), nullptr); });
  std::thread push([&full] {
    auto second = std::make_unique<TTrackedItem>(2);
    EXPECT_FALSE(full.PushItem(second));
    EXPECT_NE(second, nullptr);
  });
  std::this_thread::sleep_for(50ms);  // both are waiting
  empty.CancelWaits();
  full.CancelWaits();
  pop.join();
  push.join();
  // The bound is far below the hour-long waits, so passing it shows the cancel ended both of them.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "instead of an hour";

  EXPECT_EQ(full.PopItem()->Value, 1);
  // After the cancel, a pop on an empty queue returns null at once instead of waiting an hour.
  EXPECT_EQ(full.PopItem(), nullptr);
  auto third = std::make_unique<TTrackedItem>(3);
  EXPECT_TRUE(full.PushItem(third)) << "room is still taken";
  EXPECT_EQ(full.PopItem()->Value, 3);
}

TEST(ThreadedQueue, ADestroyedQueueDiscardsWhatItHolds) {
  std::atomic<int> destroyed{0};
  {
    TQueue queue(5, 10ms, 10ms);
    for (int value = 0; value < 3; ++value) {
      auto item = std::make_unique<TTrackedItem>(value, &destroyed);
      ASSERT_TRUE(queue.PushItem(item));
    }
  }
  // The three items still held when the queue left its scope were destroyed with it.
  EXPECT_EQ(destroyed, 3);
}

}  // namespace
