#include "logging/KolvexLog.h"

#include <mutex>

// Until the log manager with its files exists, entries only reach the observer.
namespace {

std::mutex GObserverLock;
TLogEntryObserver GObserver;

void Observe(TLogLevel level, std::int32_t code, const std::u16string& message) {
  std::lock_guard<std::mutex> lock(GObserverLock);
  if (GObserver) {
    GObserver(level, code, message);
  }
}

}  // namespace

void LogError(std::int32_t code, const std::u16string& message) { Observe(llError, code, message); }

void LogMessage(const std::u16string& message) { Observe(llMessage, 0, message); }

// Nothing is written yet, so there is nothing to shut down.
void FreeLogManager() {}

void SetLogEntryObserver(TLogEntryObserver observer) {
  std::lock_guard<std::mutex> lock(GObserverLock);
  GObserver = std::move(observer);
}
