#include "workflow/PrintJobReactionHandler.h"

#include <string>

#include "link/TessaronInterface.h"
#include "logging/KolvexLog.h"
#include "platform/TextConversion.h"

TPrintJobReactionHandler::TPrintJobReactionHandler(std::chrono::milliseconds passInterval)
    : FPassInterval(passInterval) {}

TPrintJobReactionHandler::~TPrintJobReactionHandler() { TerminateAndWait(); }

void TPrintJobReactionHandler::Execute() {
  bool lastPassRefused = false;
  while (!Terminated()) {
    try {
      lastPassRefused = !AnswerHandledActions(false);
    } catch (...) {
      // Dropped on purpose: the next pass retries whatever is still listed.
    }
    SleepUnlessTerminated(FPassInterval);
  }
  // When the send queue refused the last answer, it would only make the stop wait again.
  if (!lastPassRefused) {
    try {
      AnswerHandledActions(true);
    } catch (...) {
      // What is left is logged below.
    }
  }
  LogAnswersLeftBehind();
}

// The answer goes to the link outside the list's lock: SetUserDetails can wait about 1.25 s for
// room in the send queue, and the window polls the list meanwhile. Only this thread removes
// entries, so the action keeps its place until it is removed by reference; the entry after it
// then moves into the same index, which the walk visits again. An answer that the full send
// queue refused stays listed, still handled, and the pass ends there, so that no later answer
// overtakes it: the user's answers must be neither lost nor reordered.
bool TPrintJobReactionHandler::AnswerHandledActions(bool lastPass) {
  std::int32_t index = 0;
  while (lastPass || !Terminated()) {
    const std::optional<THandledAction> handled = NextHandledAction(index);
    if (!handled) {
      return true;
    }
    if (handled->Answer == pmrUserDetails &&
        !FTessaronInterface->SetUserDetails(handled->PrintJobID, handled->TagData, handled->TagPassword,
                                            handled->Cancel, handled->Action != FRefusedAnswer)) {
      FRefusedAnswer = handled->Action;
      return false;
    }
    if (handled->Action == FRefusedAnswer) {
      FRefusedAnswer = nullptr;  // the action is freed next; its address may come back
    }
    FPrintJobActions->Remove(handled->Action);
  }
  return true;
}

void TPrintJobReactionHandler::LogAnswersLeftBehind() const {
  const auto lock = FPrintJobActions->Lock();
  for (std::int32_t index = 0; index < FPrintJobActions->Count(); ++index) {
    const TPrintJobAction* action = FPrintJobActions->Items(index);
    if (action->Handled() && action->Answer() == pmrUserDetails) {
      // Every one is written: the pending actions bound them, and each names a print job whose
      // details never arrived.
      LogError(7, LogText(u"TPrintJobReactionHandler --> Stopped before the answer could be sent. Print job: ({})",
                          action->PrintJobID())
                      .AlwaysWritten());
    }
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
