#pragma once

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "logging/LogMessages.h"
#include "platform/DateTime.h"

// What makes two entries "the same line" for the flood bounds: level, code and the fixed text of
// the line as the program writes it (TLogText), without its values. Values (a server address, a
// text the server sent) never enter a kind, so a server that varies them still makes one kind,
// and lines whose fixed texts differ anywhere, also after a value, are kinds of their own. The
// fixed texts are the program's own, so the kinds are few and the view into them stays valid.
struct TLogKind {
  TLogLevel Level = llMessage;
  std::int32_t Code = 0;
  std::u16string_view FixedText;

  auto operator<=>(const TLogKind&) const = default;
};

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
    // Room for what ordinary trouble logs at once: a link that drops and comes back a few times
    // within a second or two writes a lost and a restored line each time, and the reconnect
    // pacing lets through at most four of each in the first second, one in the next.
    int Burst = 10;
    TClock::duration Interval = std::chrono::seconds(1);
    std::size_t MaxKinds = 1024;
  };

  enum class TAdmission {
    Write,    // write the entry; leftOutBefore tells what of its kind was left out before it
    LeaveOut, // counted for its kind
    NoRoom,   // a new kind while every tracked kind is busy: the caller counts it as dropped
  };

  // The entries of a kind left out since its last line, with the times of the first and the last.
  struct TLeftOut {
    TLogKind Kind;
    std::uint64_t Count = 0;
    TDateTime First{};
    TDateTime Last{};
  };

  TLogRepeatLimiter() : TLogRepeatLimiter(TSettings{}) {}
  explicit TLogRepeatLimiter(TSettings settings);

  // An entry of the kind made now, at the local time madeAt.
  TAdmission Admit(const TLogKind& kind, TClock::time_point now, TDateTime madeAt, TLeftOut& leftOutBefore);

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
    TLeftOut LeftOut;
  };

  bool TakeTurn(TState& state, TClock::time_point now) const;
  static TLeftOut TakeLeftOut(TState& state);
  void ForgetIdle(TClock::time_point now);

  const TSettings FSettings;
  std::map<TLogKind, TState> FKinds;
};
