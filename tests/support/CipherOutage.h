#pragma once

#include <atomic>
#include <thread>

#include "platform/AESBlockCipher.h"

// Takes AES-128 away, as when the platform cannot fetch it: while the outage lasts, every cipher
// context keyed then stays unkeyed. With OtherThreads the thread that made the outage keeps its
// cipher, so that a test Tessaron driven from the test's thread goes on working while the
// client's threads lose theirs. One outage at a time; it ends at the latest with its object.
//
//   TCipherOutage outage(TCipherOutage::OtherThreads);
//   outage.Begin();   // the client can no longer encrypt or decrypt
//   outage.End();     // and now it can again
class TCipherOutage {
public:
  enum TScope { AllThreads, OtherThreads };

  explicit TCipherOutage(TScope scope) {
    Spared() = scope == OtherThreads ? std::this_thread::get_id() : std::thread::id();
    TAESBlockCipher::SetKeyingFault(&KeyingFails);
  }
  ~TCipherOutage() {
    TAESBlockCipher::SetKeyingFault(nullptr);
    End();
  }
  TCipherOutage(const TCipherOutage&) = delete;
  TCipherOutage& operator=(const TCipherOutage&) = delete;

  void Begin() { Active().store(true); }
  void End() { Active().store(false); }

private:
  static std::atomic<bool>& Active() {
    static std::atomic<bool> active{false};
    return active;
  }
  static std::atomic<std::thread::id>& Spared() {
    static std::atomic<std::thread::id> spared;
    return spared;
  }
  static bool KeyingFails() { return Active().load() && std::this_thread::get_id() != Spared().load(); }
};
