#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/KolvexClientTypes.h"
#include "platform/KolvexException.h"

// One request of the Tessaron that the user answers in the main window, and that answer.
// A plain record: every setter only stores. A new action has empty texts, zero numbers, False
// flags, Answer pmrOk and MessageType pmtInform.
class TPrintJobAction {
public:
  const std::u16string& MessageText() const noexcept { return FMessageText; }
  TPopupMessageReactionType Answer() const noexcept { return FAnswer; }
  bool Handled() const noexcept { return FHandled; }
  TPopupMessageType MessageType() const noexcept { return FMessageType; }
  std::int32_t PrintJobID() const noexcept { return FPrintJobID; }
  const std::u16string& Price() const noexcept { return FPrice; }
  const std::u16string& PaperItems() const noexcept { return FPaperItems; }
  const std::u16string& DocumentName() const noexcept { return FDocumentName; }
  const std::u16string& Status() const noexcept { return FStatus; }
  const std::u16string& PrinterName() const noexcept { return FPrinterName; }
  const std::u16string& Submitted() const noexcept { return FSubmitted; }
  bool DetailsComplete() const noexcept { return FDetailsComplete; }
  std::int32_t CostCenterID() const noexcept { return FCostCenterID; }
  bool Mandatory() const noexcept { return FMandatory; }
  const std::u16string& TagPassword() const noexcept { return FTagPassword; }
  const std::u16string& TagData() const noexcept { return FTagData; }
  bool OnceShown() const noexcept { return FOnceShown; }
  bool Cancel() const noexcept { return FCancel; }
  const std::u16string& JobCode() const noexcept { return FJobCode; }
  std::int32_t NumberOfPages() const noexcept { return FNumberOfPages; }

  void SetMessageText(const std::u16string& value) { FMessageText = value; }
  void SetAnswer(TPopupMessageReactionType value) noexcept { FAnswer = value; }
  void SetHandled(bool value) noexcept { FHandled = value; }
  void SetMessageType(TPopupMessageType value) noexcept { FMessageType = value; }
  void SetPrintJobID(std::int32_t value) noexcept { FPrintJobID = value; }
  void SetPrice(const std::u16string& value) { FPrice = value; }
  void SetPaperItems(const std::u16string& value) { FPaperItems = value; }
  void SetDocumentName(const std::u16string& value) { FDocumentName = value; }
  void SetStatus(const std::u16string& value) { FStatus = value; }
  void SetPrinterName(const std::u16string& value) { FPrinterName = value; }
  void SetSubmitted(const std::u16string& value) { FSubmitted = value; }
  void SetDetailsComplete(bool value) noexcept { FDetailsComplete = value; }
  void SetCostCenterID(std::int32_t value) noexcept { FCostCenterID = value; }
  void SetMandatory(bool value) noexcept { FMandatory = value; }
  void SetTagPassword(const std::u16string& value) { FTagPassword = value; }
  void SetTagData(const std::u16string& value) { FTagData = value; }
  void SetOnceShown(bool value) noexcept { FOnceShown = value; }
  void SetCancel(bool value) noexcept { FCancel = value; }
  void SetJobCode(const std::u16string& value) { FJobCode = value; }
  void SetNumberOfPages(std::int32_t value) noexcept { FNumberOfPages = value; }

private:
  std::u16string FMessageText;
  TPopupMessageReactionType FAnswer = pmrOk;
  bool FHandled = false;  // written after every answer field
  TPopupMessageType FMessageType = pmtInform;
  std::int32_t FPrintJobID = 0;
  std::u16string FPrice;
  std::u16string FPaperItems;
  std::u16string FDocumentName;
  std::u16string FStatus;
  std::u16string FPrinterName;
  std::u16string FSubmitted;
  bool FDetailsComplete = false;  // only complete actions are handed out
  std::int32_t FCostCenterID = 0;
  bool FMandatory = false;
  std::u16string FTagPassword;
  std::u16string FTagData;
  bool FOnceShown = false;  // handed out once; never reset
  bool FCancel = false;
  std::u16string FJobCode;
  std::int32_t FNumberOfPages = 0;
};

// Raised by Items / SetItems for an index outside 0 .. Count - 1, and when an action is added
// in a way that does not fit the list's ownership.
class EListError : public EKolvexException {
public:
  using EKolvexException::EKolvexException;
};

// The ordered list of print-job actions, newest last. An owning list frees an action when it is
// removed or replaced and frees the rest when the list goes; the lists that GetActions returns
// do not own their actions.
//
// Lock protocol. The manager's list is shared by the command-consumer thread (adds), the
// user-interface thread (takes and answers) and the reaction thread (sends and removes). One
// recursive lock guards the list and the fields of every action in it:
// - Each operation of the list takes the lock itself, so a single call is always safe.
// - A step made of several calls holds Lock() across them; the lock is recursive, so the calls
//   inside take it again without harm. The manager's duplicate test and the Add that follows it
//   are one such step.
// - An action is filled completely before Add; from then on its fields are read and written
//   only under Lock(). MessageType and DocumentName are never written after Add, so the window
//   may read them from the action that GetAction gave it without the lock.
// - The window answers under one Lock(): TagData, TagPassword, Cancel, Answer (user-details
//   actions only) and Handled last. Once it releases the lock it never touches the action
//   again: the reaction thread may free it at any moment.
// - The reaction thread reads Handled and the answer fields under Lock(), releases it before it
//   hands the answer to the link (which can wait about 1.25 s for room in the send queue), and
//   then removes the action by reference. Only it removes entries while the system runs, and
//   additions go to the end, so the action keeps its index meanwhile.
// - Nothing blocking runs while Lock() is held: the window polls the list every 100 ms.
class TPrintJobActions {
public:
  using TLock = std::unique_lock<std::recursive_mutex>;

  explicit TPrintJobActions(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
  TPrintJobActions(const TPrintJobActions&) = delete;
  TPrintJobActions& operator=(const TPrintJobActions&) = delete;

  // Holds the list's lock until the returned guard goes.
  [[nodiscard]] TLock Lock() const;

  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  std::int32_t Count() const;

  // Appends and returns the index of the new entry. The owning list takes actions over; a
  // non-owning list only refers to them. Null is refused.
  std::int32_t Add(std::unique_ptr<TPrintJobAction> action);
  std::int32_t Add(TPrintJobAction* action);

  // Removes the first entry that refers to the action (freeing it in an owning list) and
  // returns its index, or -1 when the action is not listed.
  std::int32_t Remove(const TPrintJobAction* action);

  TPrintJobAction* Items(std::int32_t index) const;
  // Replaces the entry at the index; the owning list frees the replaced action.
  void SetItems(std::int32_t index, std::unique_ptr<TPrintJobAction> action);
  void SetItems(std::int32_t index, TPrintJobAction* action);

  // The first action with this print-job ID, whatever its state; null when none.
  TPrintJobAction* FindByPrintJobID(std::int32_t printJobID) const;

  // The newest action that is not handled, has its details complete and was never handed out
  // before; marks it OnceShown. Null when there is none.
  TPrintJobAction* GetAction();

  // One page of the complete, unanswered actions, oldest first, skipping the first `offset` of
  // them; marks each returned action OnceShown. moreItemsAvailable tells whether the page
  // filled up before the end of the list.
  std::unique_ptr<TPrintJobActions> GetActions(std::int32_t pageSize, std::int32_t offset,
                                               bool& moreItemsAvailable);
  // Every complete, unanswered action, oldest first.
  std::unique_ptr<TPrintJobActions> GetActions();

private:
  struct TEntry {
    TPrintJobAction* Action;
    std::unique_ptr<TPrintJobAction> Owned;  // set in an owning list only
  };

  TEntry MakeEntry(std::unique_ptr<TPrintJobAction> action) const;
  TEntry MakeEntry(TPrintJobAction* action) const;
  std::size_t CheckedIndex(std::int32_t index) const;
  std::int32_t Append(TEntry entry);

  const bool FOwnsObjects;
  mutable std::recursive_mutex FLock;
  std::vector<TEntry> FEntries;
};
