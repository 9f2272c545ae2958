// The prompt's state machine: the action timer opens a prompt for the next pending action; OK,
// Cancel, Return or the end of the countdown answer it, keep or forget the details and go back
// to polling.
#include <exception>

#include "logging/KolvexLog.h"
#include "platform/KolvexException.h"
#include "settings/KolvexClientSettings.h"
#include "ui/MainForm.h"
#include "ui/PromptLabelText.h"
#include "ui/QtText.h"
#include "workflow/PrintJobActions.h"

void TfrmMain::tmrActionsTimer() {
  // Taken first: should the settings fail to load, no action has been handed out yet.
  TKolvexClientSettings& settings = GKolvexClientSettings();
  TPrintJobAction* action = FEnvironment.PrintJobActions().GetAction();
  if (action == nullptr) {
    if (isVisible()) {
      hide();
    }
    return;
  }

  // No polling while the prompt is open.
  tmrActions.stop();
  FCurrentPrintjobAction = action;
  // A key held down as the prompt opens was meant for something else: its release must not
  // answer this prompt.
  FKeyPresses.Clear();
  FEditsPressed.clear();
  // MessageType and DocumentName are never written after the action entered the list.
  if (action->MessageType() == pmtEnterUserDetails) {
    lblInfo.setText(UserDetailsPromptForLabel(lblInfo, settings.Language(), action->DocumentName()));
  } else if (action->MessageType() == pmtJobCode) {
    // There is no text for a job code; the last prompt's text would name another print job.
    lblInfo.clear();
  }

  cbKeepUserDetails.setVisible(false);
  ebTagData.clear();
  ebTagPassword.clear();
  if (settings.AllowDetailsStorage()) {
    cbKeepUserDetails.setVisible(true);
    cbKeepUserDetails.setChecked(settings.KeepUserDetails());
    if (settings.KeepUserDetails()) {
      ebTagData.setText(ToQString(settings.TagData()));
      ebTagPassword.setText(ToQString(settings.TagPassword()));
      if (settings.DetailsPopupTimeout() > 0) {
        tmrTimeout.setInterval(settings.DetailsPopupTimeout());
        tmrTimeout.start();
      }
    }
  }
  FFocusModel.PromptOpening();
  show();
  // On top of the windows opened since the last prompt. The stays-on-top hint is for a window
  // manager to honour; without one only a raise puts the window above them. Raising does not
  // activate the window, and it happens once per prompt, so that the user can still put another
  // window above an open prompt.
  raise();
  // Typing goes into the tag data first, whichever edit the last answer left the focus in. This
  // only chooses the window's focus widget: the window gets the keyboard once the user gives it
  // (a click, or the pointer on it without a window manager).
  ebTagData.setFocus(Qt::OtherFocusReason);
  // Typing replaces the stored details rather than adding to them.
  ebTagData.selectAll();
}

void TfrmMain::tmrTimeoutTimer() {
  tmrTimeout.stop();
  SaveJobAction(false);
}

void TfrmMain::imgOkClick() {
  DisableTimeout();
  SaveJobAction(false);
}

void TfrmMain::imgCancelClick() {
  DisableTimeout();
  SaveJobAction(true);
}

void TfrmMain::ebTagDataKeyUp(std::uint16_t Key) {
  DisableTimeout();
  if (Key == vkReturn) {
    SaveJobAction(false);
  }
}

void TfrmMain::ebTagPasswordKeyUp(std::uint16_t Key) {
  DisableTimeout();
  if (Key == vkReturn) {
    SaveJobAction(false);
  }
}

void TfrmMain::cbKeepUserDetailsKeyUp(std::uint16_t) {
  DisableTimeout();
}

void TfrmMain::FormMouseDown() {
  DisableTimeout();
}

void TfrmMain::ebTagDataMouseDown() {
  DisableTimeout();
}

void TfrmMain::ebTagPasswordMouseDown() {
  DisableTimeout();
}

void TfrmMain::cbKeepUserDetailsMouseDown() {
  DisableTimeout();
}

void TfrmMain::DisableTimeout() {
  tmrTimeout.stop();
}

void TfrmMain::SaveJobAction(bool cancel) {
  const std::u16string tagData = FromQString(ebTagData.text());
  const std::u16string tagPassword = FromQString(ebTagPassword.text());
  if (FCurrentPrintjobAction != nullptr) {
    AnswerCurrentAction(tagData, tagPassword, cancel);
  }
  // Once answered, the reaction thread may free the action at any moment.
  FCurrentPrintjobAction = nullptr;

  // A settings file that cannot be written must not leave the window stuck with polling off:
  // the prompt closes as usual and the failure is raised afterwards. It goes into the log as
  // well, where whoever looks into why prompts stopped finds it, also once the box is closed.
  std::exception_ptr storeFailure;
  try {
    StoreUserDetails(tagData, tagPassword);
  } catch (...) {
    storeFailure = std::current_exception();
    LogError(CurrentExceptionHelpContext(),
             LogText(u"TfrmMain.SaveJobAction --> Exception: {}", CurrentExceptionMessage()));
  }
  ebTagData.clear();
  ebTagPassword.clear();
  tmrActions.start();
  hide();
  if (storeFailure) {
    std::rethrow_exception(storeFailure);
  }
}

void TfrmMain::AnswerCurrentAction(const std::u16string& tagData, const std::u16string& tagPassword, bool cancel) {
  // Under the list's lock, so that the reaction thread, once it sees Handled, sees the answer.
  TPrintJobActions& actions = FEnvironment.PrintJobActions();
  const TPrintJobActions::TLock lock = actions.Lock();
  FCurrentPrintjobAction->SetTagData(tagData);
  FCurrentPrintjobAction->SetTagPassword(tagPassword);
  FCurrentPrintjobAction->SetCancel(cancel);
  if (FCurrentPrintjobAction->MessageType() == pmtEnterUserDetails) {
    FCurrentPrintjobAction->SetAnswer(pmrUserDetails);
  }
  FCurrentPrintjobAction->SetHandled(true);
}

void TfrmMain::StoreUserDetails(const std::u16string& tagData, const std::u16string& tagPassword) {
  TKolvexClientSettings& settings = GKolvexClientSettings();
  // Cancel stores exactly as OK does; an empty tag-data edit stores nothing.
  if (!settings.AllowDetailsStorage() || tagData.empty()) {
    return;
  }
  if (!settings.SetUserDetails(cbKeepUserDetails.isChecked(), tagData, tagPassword)) {
    LogMessage(u"The tag details are not kept: the tag password holds characters that the settings file "
               u"cannot store exactly");
  }
  settings.SaveSettings();
}
