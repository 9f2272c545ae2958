/*
 * Checks a default TLogMessage and the TLogMessages list. Add returns the new index. CopyFrom
 * appends equal but separate copies and leaves its source as it was. Remove and Items report
 * misses and bad indices. Bytes follows every change to the list. Entry sets every value, so a
 * copy that drops any one of them fails the equality check.
 */
#include "logging/LogMessages.h"

#include <gtest/gtest.h>

#include "platform/KolvexException.h"

namespace {

// Sets all nine values, threadID included. The date-time has a sub-millisecond part, so equality
// also compares the time's full precision.
std::unique_ptr<TLogMessage> Entry(const std::u16string& text, std::uint32_t threadID = 0) {
  auto entry = std::make_unique<TLogMessage>();
  entry->SetLogLevel(llOSError);
  entry->SetLogCode(-3);
  entry->SetLogMessage(text);
  entry->SetLocation(u"here");
  entry->SetExClassName(u"EFailure");
  entry->SetDateTime(TDateTime(std::chrono::microseconds(1'700'000'000'123'457)));
  entry->SetApplicationName(u"client");
  entry->SetApplicationVersion(u"1.0.0");
  entry->SetThreadID(threadID);
  return entry;
}

TEST(LogMessages, NewEntryIsEmpty) {
  const TLogMessage entry;
  // A fresh entry's level is llException, not some level that compares as zero.
  EXPECT_EQ(entry.LogLevel(), llException);
  EXPECT_EQ(entry.LogCode(), 0);
  EXPECT_EQ(entry.ThreadID(), 0u);
  EXPECT_EQ(entry.DateTime(), TDateTime{});
  EXPECT_TRUE(entry.LogMessage().empty());
}

TEST(LogMessages, CopyFromAppendsDistinctEqualEntriesAndLeavesTheSource) {
  TLogMessages source;
  // Add returns the index the entry took: 0 for the first, 1 for the second.
  EXPECT_EQ(source.Add(Entry(u"a", 7)), 0);
  EXPECT_EQ(source.Add(Entry(u"b")), 1);
  TLogMessages copy;
  copy.Add(Entry(u"already there"));
  // A null source adds nothing.
  copy.CopyFrom(nullptr);
  EXPECT_EQ(copy.Count(), 1);

  copy.CopyFrom(&source);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.Items(0).LogMessage(), u"already there");
  for (std::int32_t i = 0; i < source.Count(); ++i) {
    EXPECT_EQ(copy.Items(i + 1), source.Items(i)) << "all nine values, the full date-time included";
    EXPECT_NE(&copy.Items(i + 1), &source.Items(i));
  }
  EXPECT_EQ(source.Count(), 2);
  EXPECT_EQ(copy.Items(1).ThreadID(), 7u);

  source.Clear();  // the copies live on their own
  EXPECT_EQ(copy.Items(2).LogMessage(), u"b");
  // Copying the list into itself takes only the three entries it held before, so the count ends at
  // 6 and not at an endless loop.
  copy.CopyFrom(&copy);
  EXPECT_EQ(copy.Count(), 6);
}

TEST(LogMessages, RemoveAndIndexErrors) {
  TLogMessages list;
  list.Add(Entry(u"a"));
  list.Add(Entry(u"b"));
  const TLogMessage stranger;
  // An entry not held by the list gives -1. An entry in the list gives the index it had.
  EXPECT_EQ(list.Remove(&stranger), -1);
  EXPECT_EQ(list.Remove(&list.Items(1)), 1);
  EXPECT_EQ(list.Count(), 1);
  // Index 1 is now one past the end, so both ends of the range throw.
  EXPECT_THROW(list.Items(1), EKolvexException);
  EXPECT_THROW(list.Items(-1), EKolvexException);
}

// The cache's bound rests on this sum: it must follow every way the list changes.
TEST(LogMessages, BytesFollowTheEntriesTextsIncluded) {
  TLogMessages list;
  EXPECT_EQ(list.Bytes(), 0u);
  list.Add(Entry(u"short"));
  const std::size_t shortEntry = list.Bytes();
  list.Add(Entry(std::u16string(1000, u'x')));
  const std::size_t longEntry = list.Bytes() - shortEntry;
  // The long text has 995 more UTF-16 characters of 2 bytes each, so the entry takes at least 1990
  // more bytes.
  EXPECT_GE(longEntry, shortEntry + 2 * (1000 - 5)) << "the texts count";

  TLogMessages copy;
  copy.CopyFrom(&list);
  EXPECT_EQ(copy.Bytes(), list.Bytes());
  EXPECT_EQ(list.Remove(&list.Items(0)), 0);
  // Only the long entry is left, so the sum must drop by exactly the short entry's share.
  EXPECT_EQ(list.Bytes(), longEntry);
  list.Clear();
  EXPECT_EQ(list.Bytes(), 0u);
}

}  // namespace
