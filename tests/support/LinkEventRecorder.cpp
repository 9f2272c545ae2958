/*
 * Collects a receive thread's callbacks into mutex-guarded lists, which tests read back as copies.
 */
#include "support/LinkEventRecorder.h"

#include "support/WaitUntil.h"

void TLinkEventRecorder::Attach(TKolvexClientReceiveThread& thread) {
  // The key and its "key" event are added under one lock, so Keys and Events never disagree about
  // a handover. The lambdas hold this, so the recorder must outlive the thread's use of its
  // callbacks.
  thread.OnKeyNegotiated = [this](const TAESDataBlock& key) {
    std::lock_guard<std::mutex> lock(FLock);
    FKeys.push_back(key);
    FEvents.push_back("key");
  };
  thread.OnConnectionEstablished = [this] { Record("established"); };
  thread.OnConnectionRestored = [this] { Record("restored"); };
  thread.OnConnectionLost = [this] { Record("lost"); };
}

std::vector<std::string> TLinkEventRecorder::Events() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FEvents;
}

std::vector<TAESDataBlock> TLinkEventRecorder::Keys() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FKeys;
}

bool TLinkEventRecorder::WaitForEvents(const std::vector<std::string>& expected) const {
  // Compares the whole list, so an extra or out-of-order event is not a match.
  return WaitUntil([&] { return Events() == expected; });
}

void TLinkEventRecorder::Record(const std::string& event) {
  std::lock_guard<std::mutex> lock(FLock);
  FEvents.push_back(event);
}
