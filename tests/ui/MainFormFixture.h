#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/TemporaryHome.h"
#include "settings/KolvexClientSettings.h"
#include "ui/MainForm.h"
#include "workflow/PrintJobActions.h"

// A window wired to a list of its own (no reaction thread frees answered actions) and to
// recorders in place of the message boxes, the quit request, the screen and the link.
class MainFormFixture : public ::testing::Test {
protected:
  MainFormFixture() {
    TestApplication();
    Form = std::make_unique<TfrmMain>(Environment());
  }

  ~MainFormFixture() override { Form.reset(); }

  TMainFormEnvironment Environment() {
    TMainFormEnvironment environment;
    environment.PrintJobActions = [this]() -> TPrintJobActions& { return Actions; };
    environment.SetServerAddress = [this](const std::u16string& address) {
      ServerAddresses.push_back(address);
      Calls.push_back("server");
    };
    environment.StartLink = [this] { Calls.push_back("start"); };
    environment.ShowMessage = [this](const std::u16string& text) {
      Messages.push_back(text);
      Calls.push_back("message");
    };
    environment.ShowFailure = [this](const std::u16string& message) { Failures.push_back(message); };
    environment.RequestQuit = [this] { Calls.push_back("quit"); };
    environment.ScreenGeometry = [this] { return Screen; };
    return environment;
  }

  TPrintJobAction* AddUserDetailsAction(std::int32_t printJobID, const std::u16string& documentName) {
    auto action = std::make_unique<TPrintJobAction>();
    action->SetPrintJobID(printJobID);
    action->SetDocumentName(documentName);
    action->SetMessageType(pmtEnterUserDetails);
    action->SetMessageText(u"Please provide user details");
    action->SetDetailsComplete(true);
    action->SetMandatory(true);
    TPrintJobAction* added = action.get();
    Actions.Add(std::move(action));
    return added;
  }

  // The settings as a window user left them; saved so that a later read sees the same.
  static void StoreSettings(bool allowDetailsStorage, bool keepUserDetails, std::int32_t popupTimeout,
                            const std::u16string& tagData = u"stored-tag", const std::u16string& tagPassword = u"stored-pw") {
    TKolvexClientSettings& settings = GKolvexClientSettings();
    settings.SetAllowDetailsStorage(allowDetailsStorage);
    settings.SetKeepUserDetails(keepUserDetails);
    settings.SetDetailsPopupTimeout(popupTimeout);
    settings.SetTagData(tagData);
    settings.SetTagPassword(tagPassword);
    settings.SaveSettings();
  }

  std::filesystem::path SettingsFile() const { return std::filesystem::path(Home.Path()) / "kolvex/ini/kolvexclient.ini"; }

  std::u16string PromptText() const { return Form->lblInfo.text().toStdU16String(); }

  TTemporaryHome Home;
  TPrintJobActions Actions{true};
  std::optional<QRect> Screen = QRect(0, 0, 1440, 900);
  std::vector<std::u16string> ServerAddresses;
  std::vector<std::u16string> Messages;
  std::vector<std::u16string> Failures;
  // The order in which the window used its surroundings.
  std::vector<std::string> Calls;
  std::unique_ptr<TfrmMain> Form;
};
