#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "logging/KolvexLog.h"
#include "platform/TextConversion.h"

// Observes every log entry for its own lifetime; safe to read while link threads log.
class TLogLineRecorder {
public:
  struct TLine {
    TLogLevel Level;
    std::int32_t Code;
    std::string Text;  // UTF-8, for readable test output
  };

  TLogLineRecorder() {
    SetLogEntryObserver([this](TLogLevel level, std::int32_t code, const std::u16string& message) {
      {
        std::lock_guard<std::mutex> lock(FLock);
        FLines.push_back({level, code, Utf16ToUtf8(message)});
      }
      FChanged.notify_all();
    });
  }
  ~TLogLineRecorder() { SetLogEntryObserver({}); }
  TLogLineRecorder(const TLogLineRecorder&) = delete;
  TLogLineRecorder& operator=(const TLogLineRecorder&) = delete;

  std::vector<TLine> Lines() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FLines;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(FLock);
    FLines.clear();
  }

  // Lines whose text contains the given part.
  std::vector<TLine> Containing(const std::string& part) const {
    std::vector<TLine> found;
    for (const TLine& line : Lines()) {
      if (line.Text.find(part) != std::string::npos) {
        found.push_back(line);
      }
    }
    return found;
  }

  // Waits until count lines contain the given part; false after the deadline.
  bool WaitFor(const std::string& part, std::size_t count = 1,
               std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(FLock);
    return FChanged.wait_for(lock, deadline, [&] {
      std::size_t found = 0;
      for (const TLine& line : FLines) {
        found += line.Text.find(part) != std::string::npos ? 1 : 0;
      }
      return found >= count;
    });
  }

private:
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<TLine> FLines;
};
