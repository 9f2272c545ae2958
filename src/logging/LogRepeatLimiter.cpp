#include "logging/LogRepeatLimiter.h"

#include <algorithm>

namespace {

bool IsLocationCharacter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'.' || c == u'_' || c == u' ';
}

std::u16string LocationOfText(const std::u16string& message) {
  std::size_t end = 0;
  while (end < message.size() && end < LogKindLocationLength && IsLocationCharacter(message[end])) {
    ++end;
  }
  while (end > 0 && message[end - 1] == u' ') {
    --end;
  }
  return message.substr(0, end);
}

}  // namespace

TLogKind LogKindOf(TLogLevel level, std::int32_t code, const std::u16string& message, const std::u16string& location) {
  return {level, code, location.empty() ? LocationOfText(message) : location.substr(0, LogKindLocationLength)};
}

TLogRepeatLimiter::TLogRepeatLimiter(TSettings settings) : FSettings(settings) {}

bool TLogRepeatLimiter::TakeTurn(TState& state, TClock::time_point now) const {
  const TClock::time_point from = std::max(state.FullAt, now);
  if (from - now > (FSettings.Burst - 1) * FSettings.Interval) {
    return false;
  }
  state.FullAt = from + FSettings.Interval;
  return true;
}

TLogRepeatLimiter::TAdmission TLogRepeatLimiter::Admit(const TLogKind& kind, TClock::time_point now,
                                                       std::uint64_t& leftOutBefore) {
  leftOutBefore = 0;
  auto found = FKinds.find(kind);
  if (found == FKinds.end()) {
    if (FKinds.size() >= FSettings.MaxKinds) {
      ForgetIdle(now);
      if (FKinds.size() >= FSettings.MaxKinds) {
        return TAdmission::NoRoom;
      }
    }
    found = FKinds.emplace(kind, TState{now, 0}).first;
  }
  TState& state = found->second;
  if (!TakeTurn(state, now)) {
    ++state.LeftOut;
    return TAdmission::LeaveOut;
  }
  leftOutBefore = state.LeftOut;
  state.LeftOut = 0;
  return TAdmission::Write;
}

std::vector<TLogRepeatLimiter::TLeftOut> TLogRepeatLimiter::TakeSettled(TClock::time_point now) {
  std::vector<TLeftOut> settled;
  for (auto& [kind, state] : FKinds) {
    if (state.LeftOut > 0 && TakeTurn(state, now)) {
      settled.push_back({kind, state.LeftOut});
      state.LeftOut = 0;
    }
  }
  ForgetIdle(now);
  return settled;
}

std::vector<TLogRepeatLimiter::TLeftOut> TLogRepeatLimiter::TakeAll() {
  std::vector<TLeftOut> all;
  for (auto& [kind, state] : FKinds) {
    if (state.LeftOut > 0) {
      all.push_back({kind, state.LeftOut});
      state.LeftOut = 0;
    }
  }
  return all;
}

void TLogRepeatLimiter::ForgetIdle(TClock::time_point now) {
  std::erase_if(FKinds, [now](const auto& kind) { return kind.second.LeftOut == 0 && kind.second.FullAt <= now; });
}
