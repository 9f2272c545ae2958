#include "workflow/PrintJobReactionHandler.h"

#include "link/TessaronInterface.h"

TPrintJobReactionHandler::TPrintJobReactionHandler(std::chrono::milliseconds passInterval)
    : FPassInterval(passInterval) {}

TPrintJobReactionHandler::~TPrintJobReactionHandler() { TerminateAndWait(); }

void TPrintJobReactionHandler::Execute() {
  while (!Terminated()) {
    try {
      AnswerHandledActions();
    } catch (...) {
      // Dropped on purpose: the next pass retries whatever is still listed.
    }
    SleepUnlessTerminated(FPassInterval);
  }
}

// The answer goes to the link outside the list's lock: SetUserDetails can wait about 1.25 s for
// room in the send queue, and the window polls the list meanwhile. Only this thread removes
// entries, so the action keeps its place until it is removed by reference; the entry after it
// then moves into the same index, which the walk visits again. An answer that the full send
// queue refused stays listed, still handled, and is sent again at the next pass: the user's
// answer must not be lost.
void TPrintJobReactionHandler::AnswerHandledActions() {
  std::int32_t index = 0;
  while (const std::optional<THandledAction> handled = NextHandledAction(index)) {
    if (handled->Answer == pmrUserDetails &&
        !FTessaronInterface->SetUserDetails(handled->PrintJobID, handled->TagData, handled->TagPassword,
                                            handled->Cancel)) {
      ++index;
      continue;
    }
    FPrintJobActions->Remove(handled->Action);
  }
}

std::optional<TPrintJobReactionHandler::THandledAction> TPrintJobReactionHandler::NextHandledAction(
    std::int32_t& index) const {
  const auto lock = FPrintJobActions->Lock();
  for (; index < FPrintJobActions->Count(); ++index) {
    const TPrintJobAction* action = FPrintJobActions->Items(index);
    if (action->Handled()) {
      return THandledAction{action,           action->Answer(),      action->PrintJobID(),
                            action->TagData(), action->TagPassword(), action->Cancel()};
    }
  }
  return std::nullopt;
}
