#include "logging/LogRepeatLimiter.h"

#include <gtest/gtest.h>

#include "platform/TextConversion.h"

namespace {

using namespace std::chrono_literals;
using TAdmission = TLogRepeatLimiter::TAdmission;

TEST(LogKind, IsTheFixedStartOfTheTextWhateverValuesFollow) {
  const struct {
    std::u16string Text;
    std::u16string Location;
  } cases[] = {
      {u"TKolvexClientSendThread.Execute --> Exception: Socket Error # 104", u"TKolvexClientSendThread.Execute"},
      {u"TKolvexClientSendThread.Execute --> Exception: anything the server made us say",
       u"TKolvexClientSendThread.Execute"},
      {u"TTessaronInterface.ProcessCommand --> Invalid payload of command 1009 dropped: x",
       u"TTessaronInterface.ProcessCommand"},
      {u"TSpoolerInterface --> System load is too high! CMD: (1009)", u"TSpoolerInterface"},
      {u"Connection to Tessaron 127.0.0.1 is lost, trying to reconnect.", u"Connection to Tessaron"},
      {u"Exception creating TessaronInterface: no memory", u"Exception creating TessaronInterface"},
      {u"1009 came first", u""},
      {u"\u00c4rger", u""},
      {u"", u""},
      {std::u16string(100, u'a') + u" --> x", std::u16string(LogKindLocationLength, u'a')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogKindOf(llError, 2, c.Text, u"").Location, c.Location) << Utf16ToUtf8(c.Text);
  }
  EXPECT_EQ(LogKindOf(llError, 2, u"text --> x", u"TGiven.Place").Location, u"TGiven.Place");
  EXPECT_NE(LogKindOf(llError, 2, u"A --> x", u""), LogKindOf(llError, 7, u"A --> x", u"")) << "the code counts";
  EXPECT_NE(LogKindOf(llError, 0, u"A --> x", u""), LogKindOf(llMessage, 0, u"A --> x", u"")) << "the level counts";
}

// A limiter with the client's burst of five and one line a second, on a clock moved by hand.
class LogRepeatLimiter : public ::testing::Test {
protected:
  TLogRepeatLimiter Limiter;
  TLogRepeatLimiter::TClock::time_point Now{std::chrono::hours(1)};
  TLogKind Flood{llError, 2, u"TKolvexClientSendThread.Execute"};

  // The admissions of count entries of a kind at the current time, as "W" (with the count of
  // entries left out before it, when there were any) or "-".
  std::string Admit(const TLogKind& kind, int count = 1) {
    std::string result;
    for (int i = 0; i < count; ++i) {
      std::uint64_t leftOut = 0;
      switch (Limiter.Admit(kind, Now, leftOut)) {
        case TAdmission::Write: result += leftOut > 0 ? "W" + std::to_string(leftOut) : "W"; break;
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
  const TLogKind rare{llError, 7, u"TSpoolerInterface"};
  for (int second = 0; second < 100; ++second) {
    EXPECT_EQ(Admit(rare), "W") << second;
    Admit(Flood, 1000);
    Now += 1s;
  }
  EXPECT_EQ(Admit(Flood, 1), "W999");
}

TEST_F(LogRepeatLimiter, CountsOfAFloodThatEndedComeWhenTheKindsNextTurnIsDue) {
  Admit(Flood, 12);
  EXPECT_TRUE(Limiter.TakeSettled(Now).empty()) << "no turn left";
  Now += 1s;
  const auto settled = Limiter.TakeSettled(Now);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].Kind, Flood);
  EXPECT_EQ(settled[0].Count, 7u);
  EXPECT_EQ(Admit(Flood), "-") << "the count line took the turn";
  EXPECT_TRUE(Limiter.TakeSettled(Now).empty());

  const auto all = Limiter.TakeAll();
  ASSERT_EQ(all.size(), 1u) << "at the end every count comes out, turn or not";
  EXPECT_EQ(all[0].Count, 1u);
  EXPECT_TRUE(Limiter.TakeAll().empty());
}

// Kinds are made by the program's own texts, so a few dozen at most; the bound only keeps a
// caller that makes new kinds without end from growing the table.
TEST(LogRepeatLimiterBound, IdleKindsAreForgottenAndNewKindsFindNoRoomOnlyWhileAllAreBusy) {
  TLogRepeatLimiter limiter({5, 1s, 3});
  TLogRepeatLimiter::TClock::time_point now{std::chrono::hours(1)};
  std::uint64_t leftOut = 0;
  for (const char16_t* location : {u"A", u"B", u"C"}) {
    EXPECT_EQ(limiter.Admit({llError, 2, location}, now, leftOut), TAdmission::Write);
  }
  EXPECT_EQ(limiter.Admit({llError, 2, u"D"}, now, leftOut), TAdmission::NoRoom);
  now += 1s;  // A, B and C are idle again
  EXPECT_EQ(limiter.Admit({llError, 2, u"D"}, now, leftOut), TAdmission::Write);
  limiter.TakeSettled(now + 1s);
  EXPECT_EQ(limiter.KindCount(), 0u);
}

}  // namespace
