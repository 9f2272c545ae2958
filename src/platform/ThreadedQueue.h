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
template <typename T>
class TThreadedQueue {
public:
  TThreadedQueue(std::size_t depth, std::chrono::milliseconds pushTimeout, std::chrono::milliseconds popTimeout)
      : FDepth(depth), FPushTimeout(pushTimeout), FPopTimeout(popTimeout) {}
  TThreadedQueue(const TThreadedQueue&) = delete;
  TThreadedQueue& operator=(const TThreadedQueue&) = delete;

  // On success the queue has taken the item and item is empty; on a time-out item is untouched.
  // An empty item is never queued (a pop could not tell it from a time-out).
  bool PushItem(std::unique_ptr<T>& item) {
    if (!item) {
      return false;
    }
    std::unique_lock<std::mutex> lock(FLock);
    if (!FNotFull.wait_for(lock, FPushTimeout, [this] { return FItems.size() < FDepth; })) {
      return false;
    }
    FItems.push_back(std::move(item));
    lock.unlock();
    FNotEmpty.notify_one();
    return true;
  }

  // The oldest item, or nullptr when none came within the pop time-out.
  std::unique_ptr<T> PopItem() {
    std::unique_lock<std::mutex> lock(FLock);
    if (!FNotEmpty.wait_for(lock, FPopTimeout, [this] { return !FItems.empty(); })) {
      return nullptr;
    }
    std::unique_ptr<T> item = std::move(FItems.front());
    FItems.pop_front();
    lock.unlock();
    FNotFull.notify_one();
    return item;
  }

  std::size_t QueueSize() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FItems.size();
  }

private:
  const std::size_t FDepth;
  const std::chrono::milliseconds FPushTimeout;
  const std::chrono::milliseconds FPopTimeout;
  mutable std::mutex FLock;
  std::condition_variable FNotFull;
  std::condition_variable FNotEmpty;
  std::deque<std::unique_ptr<T>> FItems;
};
