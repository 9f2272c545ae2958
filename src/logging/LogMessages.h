#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DateTime.h"

// The seven kinds of log entry; the kind selects the level field and the suffix of a line.
enum TLogLevel : std::uint8_t {
  llException = 0,
  llOSError = 1,
  llError = 2,
  llMessage = 3,
  llDebug = 4,
  llDevDebug = 5,
  llNetworkTraffic = 6,
};

// Guards the log manager's entry cache, and nothing else: whoever appends to the cache or copies
// and clears it holds this lock for just that.
extern std::mutex GLogCacheLock;

// One log entry, plain data.
class TLogMessage {
public:
  TLogLevel LogLevel() const noexcept { return FLogLevel; }
  std::int32_t LogCode() const noexcept { return FLogCode; }
  const std::u16string& LogMessage() const noexcept { return FLogMessage; }
  const std::u16string& Location() const noexcept { return FLocation; }
  const std::u16string& ExClassName() const noexcept { return FExClassName; }
  TDateTime DateTime() const noexcept { return FDateTime; }
  const std::u16string& ApplicationName() const noexcept { return FApplicationName; }
  const std::u16string& ApplicationVersion() const noexcept { return FApplicationVersion; }
  // Nothing sets the thread number, so it stays 0.
  std::uint32_t ThreadID() const noexcept { return FThreadID; }

  void SetLogLevel(TLogLevel value) { FLogLevel = value; }
  void SetLogCode(std::int32_t value) { FLogCode = value; }
  void SetLogMessage(const std::u16string& value) { FLogMessage = value; }
  void SetLocation(const std::u16string& value) { FLocation = value; }
  void SetExClassName(const std::u16string& value) { FExClassName = value; }
  void SetDateTime(TDateTime value) { FDateTime = value; }
  void SetApplicationName(const std::u16string& value) { FApplicationName = value; }
  void SetApplicationVersion(const std::u16string& value) { FApplicationVersion = value; }
  void SetThreadID(std::uint32_t value) { FThreadID = value; }

  bool operator==(const TLogMessage&) const = default;

  // About the memory the entry takes, texts included; what bounds the log's cache.
  std::size_t Footprint() const noexcept;

private:
  TLogLevel FLogLevel = llException;
  std::int32_t FLogCode = 0;
  std::u16string FLogMessage;
  TDateTime FDateTime{};
  std::u16string FApplicationVersion;
  std::u16string FApplicationName;
  std::u16string FLocation;
  std::u16string FExClassName;
  std::uint32_t FThreadID = 0;
};

// An ordered list of entries, oldest first, that owns its entries. It has no lock of its own.
class TLogMessages {
public:
  // Appends the entry, which the list then owns; returns its index.
  std::int32_t Add(std::unique_ptr<TLogMessage> entry);
  // Removes and frees the first entry that is this object; returns its former index, or -1.
  std::int32_t Remove(const TLogMessage* entry);
  // Raises an EKolvexException for an index outside 0 .. Count - 1. Read only, so that Bytes
  // stays true.
  const TLogMessage& Items(std::int32_t index) const;
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }
  // The footprints of the entries held.
  std::size_t Bytes() const noexcept { return FBytes; }
  void Clear() noexcept {
    FItems.clear();
    FBytes = 0;
  }
  // Appends a copy of every entry of the source, in order; nothing for a null source.
  void CopyFrom(const TLogMessages* source);

private:
  std::vector<std::unique_ptr<TLogMessage>> FItems;
  std::size_t FBytes = 0;
};
