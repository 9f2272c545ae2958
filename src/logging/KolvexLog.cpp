#include "logging/KolvexLog.h"

#include <mutex>

#include "logging/LogManager.h"

namespace {

std::mutex GObserverLock;
TLogEntryObserver GObserver;

// The later of two first callers waits here until the manager is stored.
std::mutex GLogManagerLock;
std::shared_ptr<TLogManager> GLogManagerInstance;  // declared last: freed first at program end

void Observe(TLogLevel level, std::int32_t code, const std::u16string& message) {
  std::lock_guard<std::mutex> lock(GObserverLock);
  if (GObserver) {
    GObserver(level, code, message);
  }
}

void Log(TLogLevel level, std::int32_t code, const std::u16string& message) noexcept {
  try {
    if (GLogManager()->LogLine(level, message, code, u"", u"")) {
      Observe(level, code, message);
    }
  } catch (...) {
    // Logging never fails its caller.
  }
}

}  // namespace

void LogError(std::int32_t code, const std::u16string& message) { Log(llError, code, StripLineFeeds(message)); }

void LogMessage(const std::u16string& message) { Log(llMessage, 0, message); }

std::u16string StripLineFeeds(const std::u16string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      result += u", ";
      ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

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
