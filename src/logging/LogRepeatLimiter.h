#pragma once

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "logging/LogMessages.h"

// What makes two entries "the same line" for the flood bounds: level, code and the place that
// raised them. Callers write that place at the start of their text ("TKolvexClientSendThread.Execute
// --> Exception: ..."), followed by values that may come from the server. Only the fixed part
// counts, so a server that varies the values still makes one kind.
struct TLogKind {
  TLogLevel Level = llMessage;
  std::int32_t Code = 0;
  std::u16string Location;

  auto operator<=>(const TLogKind&) const = default;
};

// The location of an entry: the given one, or else the start of its text up to the first
// character that is not an ASCII letter, '.', '_' or a space (so up to " --> ", or the first digit
// or punctuation of a value), without trailing spaces and at most LogKindLocationLength long.
constexpr std::size_t LogKindLocationLength = 64;
TLogKind LogKindOf(TLogLevel level, std::int32_t code, const std::u16string& message, const std::u16string& location);

// Lets the entries of each kind through in a burst and then about once an interval, and counts
// the ones it leaves out. The first entry of a kind always passes, and a kind that comes no more
// often than once an interval is never held back. The kinds it tracks are bounded; a kind idle for
// a whole burst is forgotten, which loses nothing, since it would start afresh anyway.
//
// It has no lock of its own; the log manager uses it under the cache lock.
class TLogRepeatLimiter {
public:
  using TClock = std::chrono::steady_clock;

  struct TSettings {
    int Burst = 5;
    TClock::duration Interval = std::chrono::seconds(1);
    std::size_t MaxKinds = 1024;
  };

  enum class TAdmission {
    Write,    // write the entry; LeftOutBefore tells how many of its kind were left out before it
    LeaveOut, // counted for its kind
    NoRoom,   // a new kind while every tracked kind is busy: the caller counts it as dropped
  };

  struct TLeftOut {
    TLogKind Kind;
    std::uint64_t Count = 0;
  };

  TLogRepeatLimiter() : TLogRepeatLimiter(TSettings{}) {}
  explicit TLogRepeatLimiter(TSettings settings);

  TAdmission Admit(const TLogKind& kind, TClock::time_point now, std::uint64_t& leftOutBefore);

  // The counts of kinds that have stopped repeating, once their next line is due; the count line
  // takes that line's turn. Forgets idle kinds.
  std::vector<TLeftOut> TakeSettled(TClock::time_point now);

  // Every count still open, whether its turn has come or not: at the end of the log.
  std::vector<TLeftOut> TakeAll();

  std::size_t KindCount() const noexcept { return FKinds.size(); }

private:
  struct TState {
    // When the kind's bucket is full again: each line written moves it one interval on, and a
    // line may pass while it lies no more than Burst - 1 intervals ahead.
    TClock::time_point FullAt;
    std::uint64_t LeftOut = 0;
  };

  bool TakeTurn(TState& state, TClock::time_point now) const;
  void ForgetIdle(TClock::time_point now);

  const TSettings FSettings;
  std::map<TLogKind, TState> FKinds;
};
