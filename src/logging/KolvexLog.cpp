#include "logging/KolvexLog.h"

#include <mutex>

#include "logging/LogManager.h"

namespace {

std::mutex GObserverLock;
TLogEntryObserver GObserver;

// The later of two first callers waits here until the manager is stored.
std::mutex GLogManagerLock;
std::shared_ptr<TLogManager> GLogManagerInstance;  // declared last: freed first at program end

void Observe(TLogLevel level, std::int32_t code, const TLogText& message) {
  std::lock_guard<std::mutex> lock(GObserverLock);
  if (GObserver) {
    GObserver(level, code, message.Line());
  }
}

void Log(TLogLevel level, std::int32_t code, const TLogText& message) noexcept {
  try {
    if (GLogManager()->LogLine(level, message, code, u"", u"")) {
      Observe(level, code, message);
    }
  } catch (...) {
    // Logging never fails its caller.
  }
}

}  // namespace

void LogError(std::int32_t code, const TLogText& message) { Log(llError, code, message.WithLineFeedsStripped()); }

void LogMessage(const TLogText& message) { Log(llMessage, 0, message); }

std::shared_ptr<TLogManager> GLogManager() {
  std::lock_guard<std::mutex> lock(GLogManagerLock);
  if (!GLogManagerInstance) {
    GLogManagerInstance = std::make_shared<TLogManager>();
  }
  return GLogManagerInstance;
}

void FreeLogManager() {
  std::shared_ptr<TLogManager> manager;
  {
    std::lock_guard<std::mutex> lock(GLogManagerLock);
    manager.swap(GLogManagerInstance);
  }
  manager.reset();  // the manager goes once no logging thread holds it any longer
}

void SetLogEntryObserver(TLogEntryObserver observer) {
  std::lock_guard<std::mutex> lock(GObserverLock);
  GObserver = std::move(observer);
}
