#include "logging/LogRepeatLimiter.h"

#include <gtest/gtest.h>

#include "platform/TextConversion.h"

namespace {

using namespace std::chrono_literals;
using TAdmission = TLogRepeatLimiter::TAdmission;

// A limiter with a burst of five and one line a second, on a clock moved by hand.
class LogRepeatLimiter : public ::testing::Test {
protected:
  TLogRepeatLimiter Limiter{{5, std::chrono::seconds(1), 1024}};
  TLogRepeatLimiter::TClock::time_point Now{std::chrono::hours(1)};
  TLogKind Flood{llError, 2, u"TKolvexClientSendThread.Execute --> Exception: {}"};
  TDateTime MadeAt{std::chrono::hours(2)};

  // The admissions of count entries of a kind at the current time, as "W" (with the count of
  // entries left out before it, when there were any) or "-".
  std::string Admit(const TLogKind& kind, int count = 1) {
    std::string result;
    for (int i = 0; i < count; ++i) {
      TLogRepeatLimiter::TLeftOut leftOut;
      switch (Limiter.Admit(kind, Now, MadeAt, leftOut)) {
        case TAdmission::Write: result += leftOut.Count > 0 ? "W" + std::to_string(leftOut.Count) : "W"; break;
        case TAdmission::LeaveOut: result += "-"; break;
        case TAdmission::NoRoom: result += "!"; break;
      }
    }
    return result;
  }
};

TEST_F(LogRepeatLimiter, AFloodPassesInABurstThenOnceASecondWithTheCountOfTheRest) {
  EXPECT_EQ(Admit(Flood, 8), "WWWWW---");
  Now += 500ms;
  EXPECT_EQ(Admit(Flood, 2), "--");
  Now += 500ms;
  EXPECT_EQ(Admit(Flood, 3), "W5--");
  Now += 1s;
  EXPECT_EQ(Admit(Flood, 1), "W2");
  Now += 10s;
  EXPECT_EQ(Admit(Flood, 7), "WWWWW--") << "a burst again once the kind has been quiet";
}

TEST_F(LogRepeatLimiter, AKindNoMoreOftenThanOnceASecondIsNeverHeldBackNorByAFloodOfAnother) {
  const TLogKind rare{llError, 7, u"TSpoolerInterface --> CMD: ({})"};
  for (int second = 0; second < 100; ++second) {
    EXPECT_EQ(Admit(rare), "W") << second;
    Admit(Flood, 1000);
    Now += 1s;
  }
  EXPECT_EQ(Admit(Flood, 1), "W999");
}

TEST_F(LogRepeatLimiter, CountsOfAFloodThatEndedComeWhenTheKindsNextTurnIsDue) {
  const TDateTime firstLeftOut = MadeAt;
  Admit(Flood, 6);
  MadeAt += 300ms;
  Admit(Flood, 6);
  EXPECT_TRUE(Limiter.TakeSettled(Now).empty()) << "no turn left";
  Now += 1s;
  const auto settled = Limiter.TakeSettled(Now);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].Kind, Flood);
  EXPECT_EQ(settled[0].Count, 7u);
  EXPECT_EQ(settled[0].First, firstLeftOut) << "the span of the lines left out";
  EXPECT_EQ(settled[0].Last, MadeAt);
  EXPECT_EQ(Admit(Flood), "-") << "the count line took the turn";
  EXPECT_TRUE(Limiter.TakeSettled(Now).empty());

  const auto all = Limiter.TakeAll();
  ASSERT_EQ(all.size(), 1u) << "at the end every count comes out, turn or not";
  EXPECT_EQ(all[0].Count, 1u);
  EXPECT_TRUE(Limiter.TakeAll().empty());
}

// Kinds are the program's own fixed texts, so a few dozen at most; the bound is the last guard of
// the table, should codes taken from failures vary without end.
TEST(LogRepeatLimiterBound, IdleKindsAreForgottenAndNewKindsFindNoRoomOnlyWhileAllAreBusy) {
  TLogRepeatLimiter limiter({5, 1s, 3});
  TLogRepeatLimiter::TClock::time_point now{std::chrono::hours(1)};
  const TDateTime madeAt{};
  TLogRepeatLimiter::TLeftOut leftOut;
  for (const char16_t* fixedText : {u"A", u"B", u"C"}) {
    EXPECT_EQ(limiter.Admit({llError, 2, fixedText}, now, madeAt, leftOut), TAdmission::Write);
  }
  EXPECT_EQ(limiter.Admit({llError, 2, u"D"}, now, madeAt, leftOut), TAdmission::NoRoom);
  now += 1s;  // A, B and C are idle again
  EXPECT_EQ(limiter.Admit({llError, 2, u"D"}, now, madeAt, leftOut), TAdmission::Write);
  limiter.TakeSettled(now + 1s);
  EXPECT_EQ(limiter.KindCount(), 0u);
}

}  // namespace
