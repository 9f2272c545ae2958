#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Base of every worker thread: created suspended, wired by its owner, then started; it runs
// Execute until Execute sees Terminated and returns.
//
// A derived class calls TerminateAndWait() first thing in its own destructor: once the derived
// part is gone, Execute must no longer run. The base destructor repeats it as a safety net.
class TThread {
public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  // Asks the thread to stop and wakes it from SleepUnlessTerminated and from the waits that
  // WakeForTerminate ends.
  void Terminate();
  bool Terminated() const noexcept { return FTerminated.load(std::memory_order_acquire); }
  // Waits until Execute has returned; returns at once for a thread never started.
  void WaitFor();
  // Waits at most the timeout; true once Execute has returned (the thread is then joined).
  bool WaitFor(std::chrono::milliseconds timeout);
  void TerminateAndWait();

protected:
  virtual void Execute() = 0;

  // Sleeps the given time, or less when Terminate is called meanwhile.
  void SleepUnlessTerminated(std::chrono::milliseconds duration);

  // Called by Terminate once Terminated holds, on the terminating thread: a thread that waits on
  // something else than SleepUnlessTerminated (a queue, say) ends that wait here, so that a stop
  // never waits for a time-out.
  virtual void WakeForTerminate() {}

private:
  void Run();

  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  std::mutex FWakeLock;  // guards FFinished
  bool FFinished = false;
  std::condition_variable FWake;
};
