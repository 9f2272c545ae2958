#include "link/KolvexClientKeepAliveThread.h"

#include <algorithm>

#include <pthread.h>
#include <sched.h>

#include "logging/KolvexLog.h"
#include "platform/KolvexException.h"

namespace {

constexpr std::chrono::milliseconds PassPause{10};
constexpr int KeepAlivePriority = 6;

// Raises the thread to the keep-alive priority where the current scheduling policy has such a
// level; under the default time-sharing policy of Linux (only level 0) it keeps the default.
void ApplyKeepAlivePriority() {
  int policy = 0;
  sched_param parameters{};
  if (pthread_getschedparam(pthread_self(), &policy, &parameters) != 0) {
    return;
  }
  if (KeepAlivePriority < sched_get_priority_min(policy) || KeepAlivePriority > sched_get_priority_max(policy)) {
    return;
  }
  parameters.sched_priority = KeepAlivePriority;
  pthread_setschedparam(pthread_self(), policy, &parameters);  // refused without the right: default stays
}

}  // namespace

TKolvexClientKeepAliveThread::TKolvexClientKeepAliveThread(std::chrono::milliseconds AInterval)
    : FInterval(AInterval) {}

TKolvexClientKeepAliveThread::~TKolvexClientKeepAliveThread() { TerminateAndWait(); }

void TKolvexClientKeepAliveThread::ProcessKeepAlive() {
  if (OnKeepAlive) {
    OnKeepAlive();
  }
}

// A monotonic clock measures the interval, so that a change of the wall clock neither delays
// nor hurries a keep-alive. Between firings the thread sleeps until the next one is due (a stop
// wakes it at once): waking every 10 ms only to read the clock cost about 1 % of a core on an
// idle desktop and kept the processor from its sleep states.
void TKolvexClientKeepAliveThread::Execute() {
  ApplyKeepAlivePriority();
  auto lastFiring = std::chrono::steady_clock::now();
  while (!Terminated()) {
    try {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastFiring >= FInterval) {
        lastFiring = now;
        ProcessKeepAlive();
      }
    } catch (...) {
      SleepUnlessTerminated(PassPause);
      LogError(2, LogText(u"TKolvexClientKeepAliveThread.Execute --> Exception: {}", CurrentExceptionMessage()));
      continue;
    }
    const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(lastFiring + FInterval -
                                                                      std::chrono::steady_clock::now());
    SleepUnlessTerminated(std::max(PassPause, untilDue));
  }
}
