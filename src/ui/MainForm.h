#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "ui/ImageControl.h"
#include "ui/KeyPressOrigins.h"
#include "ui/MainFormEnvironment.h"
#include "ui/PromptFocusModel.h"

class TPrintJobAction;

// A failure that left a handler: its message and its help-context number (0 for a failure that
// is not the client's own).
struct THandlerFailure {
  std::u16string Message;
  int HelpContext = 0;
};

// The client's only window: a small borderless red window that shows one pending print-job
// action at a time and writes the user's answer into it. Its action timer polls the action list;
// no worker thread ever calls into the window.
//
// Handlers run on the user-interface thread. Qt delivers the components' events to them through
// RunHandler, which shows a failure in a critical message box instead of letting it reach Qt.
class TfrmMain : public QWidget {
public:
  static constexpr int FormWidth = 315;
  static constexpr int FormHeight = 338;
  static constexpr int ActionPollInterval = 100;  // ms
  static constexpr std::uint16_t vkReturn = 13;

  explicit TfrmMain(TMainFormEnvironment environment);
  ~TfrmMain() override;

  // The components, in the order in which they are created and stacked.
  TImageControl imgWarning;
  QLabel lblInfo;
  QLabel Label1;
  QLabel Label2;
  QLineEdit ebTagData;
  TImageControl imgUser;
  TImageControl imgOk;
  TImageControl imgCancel;
  TImageControl imgPassword;
  QLineEdit ebTagPassword;
  QCheckBox cbKeepUserDetails;
  QTimer tmrActions;
  QTimer tmrTimeout;

  // Start-up: switches, placement, caption, link start and the first start of the action timer.
  void FormCreate();

  void tmrActionsTimer();
  void tmrTimeoutTimer();
  void imgOkClick();
  void imgCancelClick();
  void ebTagDataKeyUp(std::uint16_t Key);
  void ebTagPasswordKeyUp(std::uint16_t Key);
  void cbKeepUserDetailsKeyUp(std::uint16_t Key);
  void FormMouseDown();
  void ebTagDataMouseDown();
  void ebTagPasswordMouseDown();
  void cbKeepUserDetailsMouseDown();

  // Runs a handler. A failure that leaves it is shown in a critical message box and returned;
  // nothing is returned when the handler completed.
  std::optional<THandlerFailure> RunHandler(const std::function<void()>& handler) noexcept;

  // The action whose prompt is open; null while no prompt is open.
  const TPrintJobAction* CurrentPrintjobAction() const noexcept { return FCurrentPrintjobAction; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void CreateComponents();
  void BindEvents();
  void ShowFailure(const std::u16string& message);
  void DisableTimeout();
  void SaveJobAction(bool cancel);
  void AnswerCurrentAction(const std::u16string& tagData, const std::u16string& tagPassword, bool cancel);
  void StoreUserDetails(const std::u16string& tagData, const std::u16string& tagPassword);
  void SelectOnFirstPress(QObject* watched);

  TMainFormEnvironment FEnvironment;
  // Every handler that acts on a key release asks here where the key's press went.
  TKeyPressOrigins FKeyPresses;
  // The edits pressed since the prompt opened.
  std::set<const QLineEdit*> FEditsPressed;
  // Not owned: the action list owns it, and once it is marked handled the reaction thread may
  // free it at any moment.
  TPrintJobAction* FCurrentPrintjobAction = nullptr;
  // A prompt opens while the user may be typing into another program: it must not take the keys
  // meant for that program, and gets the keyboard only from the user. Last, so that the window
  // and its components stand when it creates the native window.
  TPromptFocusModel FFocusModel;
};
