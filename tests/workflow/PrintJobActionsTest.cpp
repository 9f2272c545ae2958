/*
 * These tests cover the print-job action record and the list that holds such actions. They check
 * the record's defaults, the order in which GetAction hands actions out and how it marks them,
 * lookup by print-job ID and paging through GetActions. They also check that result lists do not
 * own their actions, that an owning list frees what it removes, and the index error. The helpers
 * build actions in one of four states and owning lists numbered 1, 2, and so on, and every later
 * test starts from them. The last test runs the add, answer and remove lock protocol from three
 * threads.
 */
#include "workflow/PrintJobActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/TextConversion.h"

namespace {

// Each state is a combination of three flags. Pending is complete and never shown, Shown is shown
// but unanswered, Answered is shown and handled, and Incomplete lacks details.
enum class TState { Pending, Shown, Answered, Incomplete };

// Maps the state onto the flags. Answered sets both OnceShown and Handled, while Incomplete only
// clears DetailsComplete.
std::unique_ptr<TPrintJobAction> MakeAction(std::int32_t printJobID, TState state = TState::Pending) {
  auto action = std::make_unique<TPrintJobAction>();
  action->SetPrintJobID(printJobID);
  action->SetDetailsComplete(state != TState::Incomplete);
  action->SetOnceShown(state == TState::Shown || state == TState::Answered);
  action->SetHandled(state == TState::Answered);
  return action;
}

// An owning list with print-job IDs 1, 2, ... in the given states.
std::unique_ptr<TPrintJobActions> MakeList(const std::vector<TState>& states) {
  auto list = std::make_unique<TPrintJobActions>(true);
  std::int32_t printJobID = 1;
  for (const TState state : states) {
    list->Add(MakeAction(printJobID++, state));
  }
  return list;
}

// Collects IDs in index order, so the comparisons that use it check order as well as membership.
std::vector<std::int32_t> IDsOf(const TPrintJobActions& list) {
  std::vector<std::int32_t> ids;
  for (std::int32_t index = 0; index < list.Count(); ++index) {
    ids.push_back(list.Items(index)->PrintJobID());
  }
  return ids;
}

TEST(PrintJobAction, StartsWithTheFirstValueOfEveryField) {
  const TPrintJobAction action;
  EXPECT_EQ(action.Answer(), pmrOk);
  EXPECT_EQ(action.MessageType(), pmtInform);
  EXPECT_FALSE(action.Handled() || action.DetailsComplete() || action.Mandatory() || action.OnceShown() ||
               action.Cancel());
  EXPECT_EQ(action.PrintJobID() + action.CostCenterID() + action.NumberOfPages(), 0);
  EXPECT_TRUE(action.MessageText().empty() && action.DocumentName().empty() && action.TagData().empty() &&
              action.TagPassword().empty() && action.JobCode().empty() && action.Price().empty());
}

TEST(PrintJobActions, EmptyListFindsNothing) {
  TPrintJobActions list(true);
  EXPECT_EQ(list.GetAction(), nullptr);
  EXPECT_EQ(list.FindByPrintJobID(0), nullptr);
  bool more = true;
  // more starts as true, so the check shows that GetActions clears it on an empty list.
  EXPECT_EQ(list.GetActions(10, 0, more)->Count(), 0);
  EXPECT_FALSE(more);
}

TEST(PrintJobActions, GetActionHandsOutNewestFirstAndEachOnlyOnce) {
  TPrintJobActions list(true);
  for (const std::int32_t id : {1, 2, 3}) {  // A, B, C
    list.Add(MakeAction(id));
  }
  // C is handed out first because it is the newest entry, and handing it out sets its OnceShown
  // flag.
  const TPrintJobAction* c = list.GetAction();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->PrintJobID(), 3);
  EXPECT_TRUE(c->OnceShown());

  // D is added after C was taken, yet it comes out before B and A, so each call picks the newest
  // action still pending.
  list.Add(MakeAction(4));  // D, added after C was handed out
  std::vector<std::int32_t> handedOut;
  while (const TPrintJobAction* action = list.GetAction()) {
    handedOut.push_back(action->PrintJobID());
  }
  // 3 does not appear again because it is already marked as shown.
  EXPECT_EQ(handedOut, (std::vector<std::int32_t>{4, 2, 1}));
  EXPECT_EQ(list.GetAction(), nullptr);
}

// Whatever state the second entry has, only the pending entry 1 is handed out, and the next call
// finds nothing.
TEST(PrintJobActions, GetActionSkipsAnsweredIncompleteAndShownActions) {
  for (const TState state : {TState::Answered, TState::Incomplete, TState::Shown}) {
    const auto owner = MakeList({TState::Pending, state});
    TPrintJobActions& list = *owner;
    const TPrintJobAction* action = list.GetAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->PrintJobID(), 1) << "state " << static_cast<int>(state);
    EXPECT_EQ(list.GetAction(), nullptr);
  }
}

TEST(PrintJobActions, FindByPrintJobIDMatchesEveryStateAndTheLowerIndexFirst) {
  const auto owner = MakeList({TState::Pending, TState::Shown, TState::Answered, TState::Incomplete});
  TPrintJobActions& list = *owner;
  for (std::int32_t id = 1; id <= 4; ++id) {
    ASSERT_NE(list.FindByPrintJobID(id), nullptr) << id;
    EXPECT_EQ(list.FindByPrintJobID(id)->PrintJobID(), id);
  }
  EXPECT_EQ(list.FindByPrintJobID(5), nullptr);

  // A second action with ID 2 lands at index 4, but the lookup still returns the first one at
  // index 1.
  auto duplicate = MakeAction(2);
  const TPrintJobAction* later = duplicate.get();
  list.Add(std::move(duplicate));
  EXPECT_EQ(list.FindByPrintJobID(2), list.Items(1));
  EXPECT_NE(list.FindByPrintJobID(2), later);
}

// One row of the table-driven paging test. The offset counts qualifying actions only, not list
// indexes.
struct TPageCase {
  const char* Name;
  std::vector<TState> States;  // print-job IDs are 1, 2, ... in this order
  std::int32_t PageSize;
  std::int32_t Offset;
  std::vector<std::int32_t> Expected;
  bool MoreItemsAvailable;
};

TEST(PrintJobActions, GetActionsPages) {
  using enum TState;
  // For example, with "page 2 offset 1 of five" the qualifying IDs are 1 to 5: one is skipped, 2
  // and 3 fill the page, and 4 and 5 remain, so more is true. With a non-positive page size, more
  // is expected true whenever the list has any entry, even only an answered one.
  const std::vector<TPageCase> cases = {
      {"page 2 offset 1 of five", {Pending, Pending, Pending, Pending, Pending}, 2, 1, {2, 3}, true},
      {"page 10 of five", {Pending, Pending, Pending, Pending, Pending}, 10, 0, {1, 2, 3, 4, 5}, false},
      {"answered and incomplete are left out, shown ones are kept",
       {Answered, Shown, Incomplete, Pending}, 10, 0, {2, 4}, false},
      {"page fills before answered entries", {Pending, Pending, Answered, Answered}, 2, 0, {1, 2}, true},
      {"page fills at the last entry", {Answered, Pending, Pending}, 2, 0, {2, 3}, false},
      {"page size 0", {Pending}, 0, 0, {}, true},
      {"negative page size", {Answered}, -3, 0, {}, true},
      {"page size 0 on an empty list", {}, 0, 0, {}, false},
      {"negative offset skips nothing", {Pending, Pending}, 10, -4, {1, 2}, false},
      {"offset past every qualifying action", {Pending, Pending}, 1, 2, {}, false},
  };
  for (const TPageCase& c : cases) {
    const auto owner = MakeList(c.States);
    TPrintJobActions& list = *owner;
    // more starts as the opposite of the expected value, so each row proves that GetActions writes
    // it.
    bool more = !c.MoreItemsAvailable;
    const auto page = list.GetActions(c.PageSize, c.Offset, more);
    EXPECT_EQ(IDsOf(*page), c.Expected) << c.Name;
    EXPECT_EQ(more, c.MoreItemsAvailable) << c.Name;
    for (std::int32_t index = 0; index < list.Count(); ++index) {
      const TPrintJobAction* action = list.Items(index);
      // Remove returns the entry's index on the page, or a negative value if the action was not
      // returned. Because the page does not own its actions, removing an action from it leaves
      // that action alive.
      const bool returned = page->Remove(action) >= 0;
      const bool shownBefore = c.States[static_cast<std::size_t>(index)] == Shown ||
                               c.States[static_cast<std::size_t>(index)] == Answered;
      // Returning an action on a page sets OnceShown, and every other entry keeps the flag it was
      // built with.
      EXPECT_EQ(action->OnceShown(), returned || shownBefore) << c.Name << ", entry " << index;
    }
  }
}

TEST(PrintJobActions, GetActionsWithoutArgumentsReturnsEveryUnansweredAction) {
  const auto owner = MakeList({TState::Pending, TState::Answered, TState::Pending});
  TPrintJobActions& list = *owner;
  // GetAction marks 3 as shown, but the argument-free GetActions still lists it because it is
  // unanswered. The answered entry 2 is left out.
  ASSERT_NE(list.GetAction(), nullptr);  // handed out, still unanswered
  EXPECT_EQ(IDsOf(*list.GetActions()), (std::vector<std::int32_t>{1, 3}));
}

TEST(PrintJobActions, ResultListsDoNotOwnTheirActions) {
  const auto owner = MakeList({TState::Pending, TState::Pending});
  TPrintJobActions& list = *owner;
  {
    const auto page = list.GetActions();
    ASSERT_FALSE(page->OwnsObjects());
    // Removing an action through the page must not free it, since the owning list still holds it
    // at index 0.
    EXPECT_EQ(page->Remove(list.Items(0)), 0);
  }
  // Removing from and freeing the page left both actions in place and usable (ASan would see
  // a use after free here).
  ASSERT_EQ(list.Count(), 2);
  // Writing through the pointer would touch freed memory if the page had deleted the action.
  list.Items(0)->SetTagData(u"still here");
  EXPECT_EQ(list.Items(1)->PrintJobID(), 2);
  // Adding an owned action to a result list throws, because result lists never take ownership.
  EXPECT_THROW(list.GetActions()->Add(MakeAction(9)), EListError);
}

TEST(PrintJobActions, OwningListRemovesByReferenceAndReplaces) {
  const auto owner = MakeList({TState::Pending, TState::Pending, TState::Pending});
  TPrintJobActions& list = *owner;
  TPrintJobAction stranger;
  // An action that is not in the list gives -1 and leaves the list unchanged.
  EXPECT_EQ(list.Remove(&stranger), -1);
  EXPECT_EQ(list.Remove(list.Items(1)), 1);  // frees it; LeakSanitizer would report otherwise
  EXPECT_EQ(IDsOf(list), (std::vector<std::int32_t>{1, 3}));

  list.SetItems(0, MakeAction(7));  // frees the replaced action
  EXPECT_EQ(IDsOf(list), (std::vector<std::int32_t>{7, 3}));
  // An owning list rejects a raw pointer it did not create and also a null unique_ptr.
  EXPECT_THROW(list.Add(&stranger), EListError);
  EXPECT_THROW(list.Add(std::unique_ptr<TPrintJobAction>()), EListError);
}

TEST(PrintJobActions, IndexOutsideTheListRaisesTheIndexError) {
  const auto owner = MakeList({TState::Pending});
  TPrintJobActions& list = *owner;
  // Both one past the end and -1 are out of range.
  for (const std::int32_t index : {1, -1}) {
    EXPECT_THROW(list.Items(index), EListError) << index;
    EXPECT_THROW(list.SetItems(index, MakeAction(2)), EListError) << index;
  }
  try {
    list.Items(1);
  } catch (const EListError& error) {
    // The message carries the offending index in parentheses.
    EXPECT_EQ(error.Message(), u"List index out of bounds (1)");
  }
}


// The lock protocol as the three users of the manager's list follow it: an adder that tests and
// adds as one step, a window that takes and answers, a remover that reads the answer and removes
// by reference outside the lock. Run under ThreadSanitizer it shows the protocol race-free.
TEST(PrintJobActionsConcurrency, AddTakeAnswerRemoveFromThreeThreads) {
  constexpr std::int32_t ActionCount = 3000;
  TPrintJobActions list(true);
  std::atomic<std::int32_t> removed{0};
  // Only the remover thread writes this vector, and it is read after all three threads have
  // joined.
  std::vector<std::int32_t> answeredIDs;

  std::thread adder([&] {
    for (std::int32_t id = 1; id <= ActionCount; ++id) {
      // The lock spans both the lookup and the add, so the test and the add happen as one step.
      const auto lock = list.Lock();
      if (list.FindByPrintJobID(id) == nullptr) {
        auto action = MakeAction(id);
        action->SetMessageType(pmtEnterUserDetails);
        list.Add(std::move(action));
      }
    }
  });
  std::thread window([&] {
    // removed is atomic because the loop conditions read it without the list lock.
    while (removed < ActionCount) {
      // GetAction is called without Lock. The answer fields are then written under Lock, so a
      // remover reading under the same lock sees either no answer or a complete one.
      TPrintJobAction* action = list.GetAction();
      if (action == nullptr) {
        std::this_thread::yield();
        continue;
      }
      const auto lock = list.Lock();
      action->SetTagData(u"tag " + Utf8ToUtf16(std::to_string(action->PrintJobID())));
      action->SetAnswer(pmrUserDetails);
      action->SetHandled(true);
    }
  });
  std::thread remover([&] {
    while (removed < ActionCount) {
      const TPrintJobAction* handled = nullptr;
      std::u16string tagData;
      {
        const auto lock = list.Lock();
        // Finds the first handled action and copies its tag data while still holding the lock. The
        // parsing then happens outside the lock.
        for (std::int32_t index = 0; index < list.Count() && handled == nullptr; ++index) {
          if (list.Items(index)->Handled()) {
            handled = list.Items(index);
            tagData = handled->TagData();
          }
        }
      }
      if (handled == nullptr) {
        std::this_thread::yield();
        continue;
      }
      // substr(4) drops the "tag " prefix, so "tag 17" becomes 17.
      answeredIDs.push_back(std::stoi(Utf16ToUtf8(tagData).substr(4)));
      // Removes by reference outside the lock, and the owning list frees the action.
      EXPECT_GE(list.Remove(handled), 0);
      ++removed;
    }
  });
  adder.join();
  window.join();
  remover.join();

  EXPECT_EQ(list.Count(), 0);
  // Once sorted, the vector must hold exactly 1 to 3000, so each action was answered and removed
  // once.
  std::sort(answeredIDs.begin(), answeredIDs.end());
  ASSERT_EQ(answeredIDs.size(), static_cast<std::size_t>(ActionCount));
  for (std::int32_t id = 1; id <= ActionCount; ++id) {
    EXPECT_EQ(answeredIDs[static_cast<std::size_t>(id - 1)], id);
  }
}

}  // namespace
