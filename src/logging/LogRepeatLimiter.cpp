/*
 * Keeps one token bucket per kind as a single time point, FullAt, together with a count of refused
 * entries. Admit lets a line through via TakeTurn or adds it to LeftOut. That count is handed back
 * with the kind's next admitted line, by TakeSettled once a turn is free, or by TakeAll
 * regardless. ForgetIdle drops kinds that have no pending count and whose bucket has refilled.
 */
#include "logging/LogRepeatLimiter.h"

#include <algorithm>

TLogRepeatLimiter::TLogRepeatLimiter(TSettings settings) : FSettings(settings) {}

bool TLogRepeatLimiter::TakeTurn(TState& state, TClock::time_point now) const {
  const TClock::time_point from = std::max(state.FullAt, now);
  // With Burst 10 and a one-second interval, ten lines at the same instant move FullAt from now to
  // now + 10 s. The eleventh finds it 10 s ahead, more than 9, and is refused.
  if (from - now > (FSettings.Burst - 1) * FSettings.Interval) {
    return false;
  }
  state.FullAt = from + FSettings.Interval;
  return true;
}

TLogRepeatLimiter::TLeftOut TLogRepeatLimiter::TakeLeftOut(TState& state) {
  TLeftOut leftOut = state.LeftOut;
  state.LeftOut.Count = 0;
  return leftOut;
}

TLogRepeatLimiter::TAdmission TLogRepeatLimiter::Admit(const TLogKind& kind, TClock::time_point now,
                                                       TDateTime madeAt, TLeftOut& leftOutBefore) {
  leftOutBefore = {kind};
  auto found = FKinds.find(kind);
  if (found == FKinds.end()) {
    if (FKinds.size() >= FSettings.MaxKinds) {
      ForgetIdle(now);
      if (FKinds.size() >= FSettings.MaxKinds) {
        return TAdmission::NoRoom;
      }
    }
    // A new kind starts with FullAt at now, a full bucket, so its first entry passes.
    found = FKinds.emplace(kind, TState{now, {kind}}).first;
  }
  TState& state = found->second;
  if (!TakeTurn(state, now)) {
    TLeftOut& leftOut = state.LeftOut;
    if (leftOut.Count++ == 0) {
      leftOut.First = madeAt;
    }
    leftOut.Last = madeAt;
    return TAdmission::LeaveOut;
  }
  leftOutBefore = TakeLeftOut(state);
  return TAdmission::Write;
}

std::vector<TLogRepeatLimiter::TLeftOut> TLogRepeatLimiter::TakeSettled(TClock::time_point now) {
  std::vector<TLeftOut> settled;
  for (auto& [kind, state] : FKinds) {
    if (state.LeftOut.Count > 0 && TakeTurn(state, now)) {
      settled.push_back(TakeLeftOut(state));
    }
  }
  ForgetIdle(now);
  return settled;
}

std::vector<TLogRepeatLimiter::TLeftOut> TLogRepeatLimiter::TakeAll() {
  std::vector<TLeftOut> all;
  for (auto& [kind, state] : FKinds) {
    if (state.LeftOut.Count > 0) {
      all.push_back(TakeLeftOut(state));
    }
  }
  return all;
}

void TLogRepeatLimiter::ForgetIdle(TClock::time_point now) {
  std::erase_if(FKinds, [now](const auto& kind) { return kind.second.LeftOut.Count == 0 && kind.second.FullAt <= now; });
}
