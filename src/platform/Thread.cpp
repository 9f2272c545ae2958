/*
 * Runs Execute on its own std::thread and lets other threads stop it and wait for it. FWakeLock
 * and FWake serve both the terminated sleep and the timed wait for FFinished.
 */
#include "platform/Thread.h"

TThread::~TThread() { TerminateAndWait(); }

void TThread::Start() {
  if (!FThread.joinable()) {
    FThread = std::thread(&TThread::Run, this);
  }
}

void TThread::Terminate() {
  {
    std::lock_guard<std::mutex> lock(FWakeLock);
    // Set under the lock, so a waiter that has just checked its predicate cannot miss the notify
    // that follows.
    FTerminated.store(true, std::memory_order_release);
  }
  FWake.notify_all();
  WakeForTerminate();
}

void TThread::WaitFor() {
  // A thread that joins itself gets a std::system_error, so a wait from inside Execute returns at
  // once.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) {
    FThread.join();
  }
}

bool TThread::WaitFor(std::chrono::milliseconds timeout) {
  if (!FThread.joinable() || FThread.get_id() == std::this_thread::get_id()) {
    return true;
  }
  {
    std::unique_lock<std::mutex> lock(FWakeLock);
    if (!FWake.wait_for(lock, timeout, [this] { return FFinished; })) {
      return false;
    }
  }
  FThread.join();
  return true;
}

void TThread::TerminateAndWait() {
  Terminate();
  WaitFor();
}

void TThread::SleepUnlessTerminated(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(FWakeLock);
  FWake.wait_for(lock, duration, [this] { return Terminated(); });
}

// A failure that escapes Execute ends this thread only; the process goes on.
void TThread::Run() {
  try {
    Execute();
  } catch (...) {
  }
  {
    std::lock_guard<std::mutex> lock(FWakeLock);
    // Set only after Execute has returned or thrown, so the timed WaitFor joins a thread that has
    // nothing left to run.
    FFinished = true;
  }
  FWake.notify_all();
}
