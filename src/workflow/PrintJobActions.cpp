/*
 * Keeps print-job actions in a vector of entries, each a raw pointer plus, in an owning list, the
 * unique_ptr that frees it. Every operation takes the recursive lock, so callers may nest them
 * under Lock(). Additions pass through MakeEntry, which refuses null actions and enforces the
 * list's ownership mode, then through Append. GetAction and GetActions pick out complete,
 * unhandled actions and mark them OnceShown; GetActions returns them in a fresh non-owning list.
 */
#include "workflow/PrintJobActions.h"

#include <limits>
#include <utility>

#include "platform/TextConversion.h"

TPrintJobActions::TLock TPrintJobActions::Lock() const { return TLock(FLock); }

std::int32_t TPrintJobActions::Count() const {
  const TLock lock(FLock);
  return static_cast<std::int32_t>(FEntries.size());
}

std::int32_t TPrintJobActions::Add(std::unique_ptr<TPrintJobAction> action) {
  return Append(MakeEntry(std::move(action)));
}

std::int32_t TPrintJobActions::Add(TPrintJobAction* action) { return Append(MakeEntry(action)); }

std::int32_t TPrintJobActions::Append(TEntry entry) {
  const TLock lock(FLock);
  FEntries.push_back(std::move(entry));
  // The new entry is last, so its index is the size minus one, for example 3 for the fourth entry.
  return static_cast<std::int32_t>(FEntries.size() - 1);
}

std::int32_t TPrintJobActions::Remove(const TPrintJobAction* action) {
  const TLock lock(FLock);
  for (std::size_t index = 0; index < FEntries.size(); ++index) {
    if (FEntries[index].Action == action) {
      // Erasing the entry destroys its unique_ptr, which frees the action in an owning list, and
      // later entries shift down by one.
      FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(index));
      return static_cast<std::int32_t>(index);
    }
  }
  return -1;
}

TPrintJobAction* TPrintJobActions::Items(std::int32_t index) const {
  const TLock lock(FLock);
  return FEntries[CheckedIndex(index)].Action;
}

void TPrintJobActions::SetItems(std::int32_t index, std::unique_ptr<TPrintJobAction> action) {
  // The entry is built before the lock is taken, so a refused action throws without touching the
  // list. The assignment then frees the replaced action in an owning list.
  TEntry entry = MakeEntry(std::move(action));
  const TLock lock(FLock);
  FEntries[CheckedIndex(index)] = std::move(entry);
}

void TPrintJobActions::SetItems(std::int32_t index, TPrintJobAction* action) {
  TEntry entry = MakeEntry(action);
  const TLock lock(FLock);
  FEntries[CheckedIndex(index)] = std::move(entry);
}

TPrintJobAction* TPrintJobActions::FindByPrintJobID(std::int32_t printJobID) const {
  const TLock lock(FLock);
  for (const TEntry& entry : FEntries) {
    if (entry.Action->PrintJobID() == printJobID) {
      return entry.Action;
    }
  }
  return nullptr;
}

TPrintJobAction* TPrintJobActions::GetAction() {
  const TLock lock(FLock);
  // Scans from the newest entry back, so the most recent qualifying action is handed out first.
  for (auto entry = FEntries.rbegin(); entry != FEntries.rend(); ++entry) {
    TPrintJobAction* action = entry->Action;
    if (!action->Handled() && action->DetailsComplete() && !action->OnceShown()) {
      action->SetOnceShown(true);
      return action;
    }
  }
  return nullptr;
}

std::unique_ptr<TPrintJobActions> TPrintJobActions::GetActions(std::int32_t pageSize, std::int32_t offset,
                                                               bool& moreItemsAvailable) {
  moreItemsAvailable = false;
  auto page = std::make_unique<TPrintJobActions>(false);
  const TLock lock(FLock);
  std::size_t index = 0;
  std::int64_t qualifying = 0;
  std::int32_t taken = 0;
  for (; index < FEntries.size() && taken < pageSize; ++index) {
    TPrintJobAction* action = FEntries[index].Action;
    if (action->Handled() || !action->DetailsComplete()) {
      continue;
    }
    // Only qualifying actions count toward the offset. With offset 2 and page size 3, the first
    // two complete, unhandled actions are skipped and the next three are taken.
    if (++qualifying <= offset) {
      continue;
    }
    action->SetOnceShown(true);
    page->Add(action);
    ++taken;
  }
  // True only when the page filled up with entries left unvisited, whatever those are.
  moreItemsAvailable = index < FEntries.size();
  return page;
}

std::unique_ptr<TPrintJobActions> TPrintJobActions::GetActions() {
  bool moreItemsAvailable = false;
  // The largest page size with offset 0 takes every qualifying action in one page.
  return GetActions(std::numeric_limits<std::int32_t>::max(), 0, moreItemsAvailable);
}

TPrintJobActions::TEntry TPrintJobActions::MakeEntry(std::unique_ptr<TPrintJobAction> action) const {
  if (!action) {
    throw EListError(u"A print-job action list cannot hold a null action");
  }
  if (!FOwnsObjects) {
    throw EListError(u"This print-job action list does not own its actions; add a reference instead");
  }
  TPrintJobAction* reference = action.get();
  return TEntry{reference, std::move(action)};
}

TPrintJobActions::TEntry TPrintJobActions::MakeEntry(TPrintJobAction* action) const {
  if (action == nullptr) {
    throw EListError(u"A print-job action list cannot hold a null action");
  }
  if (FOwnsObjects) {
    throw EListError(u"This print-job action list owns its actions; hand the action over instead");
  }
  return TEntry{action, nullptr};
}

std::size_t TPrintJobActions::CheckedIndex(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FEntries.size()) {
    throw EListError(u"List index out of bounds (" + Utf8ToUtf16(std::to_string(index)) + u")");
  }
  return static_cast<std::size_t>(index);
}
