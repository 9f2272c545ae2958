#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Thread.h"
#include "workflow/PrintJobActions.h"

class TTessaronInterface;

// Sends the answers of the actions that the user has answered and removes those actions: every
// pass walks the whole list, then pauses. A failed pass is dropped without a trace and the next
// one starts from the top again, so an answer whose hand-over failed is sent once more.
//
// Answers leave in list order, the order in which they came: a pass ends at an answer that the
// full send queue refused, and the next pass offers that one first again (its refusal is logged
// once). A stop is noticed between hand-overs; the thread then makes one last pass, so that an
// answer given just before the stop still goes out, and logs each answer it could not hand over.
class TPrintJobReactionHandler : public TThread {
public:
  static constexpr std::chrono::milliseconds DefaultPassInterval{250};

  explicit TPrintJobReactionHandler(std::chrono::milliseconds passInterval = DefaultPassInterval);
  ~TPrintJobReactionHandler() override;

  // Both are borrowed and set before Start.
  TTessaronInterface* TessaronInterface() const noexcept { return FTessaronInterface; }
  void SetTessaronInterface(TTessaronInterface* value) noexcept { FTessaronInterface = value; }
  TPrintJobActions* PrintJobActions() const noexcept { return FPrintJobActions; }
  void SetPrintJobActions(TPrintJobActions* value) noexcept { FPrintJobActions = value; }

protected:
  void Execute() override;

private:
  // What the pass needs of a handled action, copied under the list's lock.
  struct THandledAction {
    const TPrintJobAction* Action;
    TPopupMessageReactionType Answer;
    std::int32_t PrintJobID;
    std::u16string TagData;
    std::u16string TagPassword;
    bool Cancel;
  };

  // False when the send queue refused an answer. A pass that is not the last ends early at a stop.
  bool AnswerHandledActions(bool lastPass);
  // One line for each answer still listed, with its print job only: it carries the password.
  void LogAnswersLeftBehind() const;
  // The first handled action at or after index, which is left pointing at it.
  std::optional<THandledAction> NextHandledAction(std::int32_t& index) const;

  TTessaronInterface* FTessaronInterface = nullptr;
  TPrintJobActions* FPrintJobActions = nullptr;
  const std::chrono::milliseconds FPassInterval;
  const TPrintJobAction* FRefusedAnswer = nullptr;  // whose refusal is logged already
};
