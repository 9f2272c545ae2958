#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

// A bounded blocking FIFO between threads. A push waits while the queue is full, at most the
// push time-out, and then fails leaving the item with the producer; a pop waits while it is
// empty, at most the pop time-out, and then returns nothing. Items wait as unique_ptr, so a
// queue that is destroyed discards what it still holds.
//
// A queue built with a weigher is also full while the weights of its items (their bytes, say)
// would exceed the weight limit with the new one; an empty queue takes any one item, so that an
// item heavier than the limit still passes, alone.
//
// The thread that takes from a queue cancels its waits when it stops (CancelWaits): a waiting
// push or pop then returns at once, and none waits any more.
template <typename T>
class TThreadedQueue {
public:
  using TWeigher = std::size_t (*)(const T&);

  TThreadedQueue(std::size_t depth, std::chrono::milliseconds pushTimeout, std::chrono::milliseconds popTimeout,
                 TWeigher weigher = nullptr, std::size_t weightLimit = 0)
      : FDepth(depth), FPushTimeout(pushTimeout), FPopTimeout(popTimeout), FWeigher(weigher), FWeightLimit(weightLimit) {}
  TThreadedQueue(const TThreadedQueue&) = delete;
  TThreadedQueue& operator=(const TThreadedQueue&) = delete;

  // On success the queue has taken the item and item is empty; on a time-out item is untouched.
  // An empty item is never queued (a pop could not tell it from a time-out).
  bool PushItem(std::unique_ptr<T>& item) {
    if (!item) {
      return false;
    }
    const std::size_t weight = Weight(*item);
    std::unique_lock<std::mutex> lock(FLock);
    if (!FNotFull.wait_for(lock, FPushTimeout, [&] { return HasRoomFor(weight) || FWaitsCancelled; }) ||
        !HasRoomFor(weight)) {
      return false;
    }
    FItems.push_back(std::move(item));
    FWeight += weight;
    lock.unlock();
    FNotEmpty.notify_one();
    return true;
  }

  // The oldest item, or nullptr when none came within the pop time-out.
  std::unique_ptr<T> PopItem() {
    std::unique_lock<std::mutex> lock(FLock);
    if (!FNotEmpty.wait_for(lock, FPopTimeout, [this] { return !FItems.empty() || FWaitsCancelled; }) ||
        FItems.empty()) {
      return nullptr;
    }
    std::unique_ptr<T> item = std::move(FItems.front());
    FItems.pop_front();
    FWeight -= Weight(*item);
    lock.unlock();
    // Waiting producers may wait for different amounts of room.
    FNotFull.notify_all();
    return item;
  }

  // For the stop of the taking thread: every waiting push and pop returns at once, and from now
  // on a pop hands the oldest item or nothing, and a push queues when there is room or fails.
  // Nobody would take an item or make room any more, so waiting could only delay the stop.
  void CancelWaits() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FWaitsCancelled = true;
    }
    FNotEmpty.notify_all();
    FNotFull.notify_all();
  }

  std::size_t QueueSize() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FItems.size();
  }

private:
  // An item's weight must not change while it waits in the queue.
  std::size_t Weight(const T& item) const { return FWeigher != nullptr ? FWeigher(item) : 0; }
  bool HasRoomFor(std::size_t weight) const {
    if (FItems.size() >= FDepth) {
      return false;
    }
    // FWeight may exceed the limit while a heavy item waits alone.
    return FWeigher == nullptr || FItems.empty() || (FWeight <= FWeightLimit && weight <= FWeightLimit - FWeight);
  }

  const std::size_t FDepth;
  const std::chrono::milliseconds FPushTimeout;
  const std::chrono::milliseconds FPopTimeout;
  const TWeigher FWeigher;
  const std::size_t FWeightLimit;
  std::size_t FWeight = 0;  // of the items held
  bool FWaitsCancelled = false;
  mutable std::mutex FLock;
  std::condition_variable FNotFull;
  std::condition_variable FNotEmpty;
  std::deque<std::unique_ptr<T>> FItems;
};
