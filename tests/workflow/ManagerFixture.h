#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/KolvexClientTypes.h"
#include "support/TemporaryHome.h"
#include "support/TessaronTestPeer.h"
#include "support/UserDetailsExchange.h"
#include "support/WaitUntil.h"
#include "workflow/PrintJobActionManager.h"

// A manager in a fresh HOME whose link goes to the test Tessaron, with the window's side and the
// server's side of the workflow as helpers. The manager goes first when the test ends, so the
// link and the reaction thread are stopped before the peer and the HOME folder go.
class ManagerFixture : public ::testing::Test {
protected:
  // Long enough that no second pass comes during a test that wants answered actions to stay.
  static constexpr std::chrono::milliseconds NoSecondPass{std::chrono::hours(1)};
  static constexpr std::chrono::milliseconds QuickPasses{5};

  // Options for a link to the peer that stops quickly.
  TPrintJobActionManagerOptions TestOptions(std::chrono::milliseconds reactionPassInterval) const;
  void CreateManager(std::chrono::milliseconds reactionPassInterval) { CreateManager(TestOptions(reactionPassInterval)); }
  void CreateManager(const TPrintJobActionManagerOptions& options) {
    Manager = std::make_unique<TPrintJobActionManager>(options);
  }
  // Starts the link and completes its handshake and identification with the peer.
  void StartAndConnect();

  void SendUserDetailsRequired(std::int32_t printJobID, const std::u16string& documentName);
  void SendJobCode(std::int32_t printJobID, const std::u16string& documentName);
  // The next command 9 from the client; other commands (customization request, keep-alive) are
  // skipped. Nothing when none came in time.
  std::optional<TUserDetailsAnswer> ReceiveUserDetails();
  // The print jobs of the next `count` answers in the order they came; fewer when the rest did
  // not come in time.
  std::vector<std::int32_t> ReceiveAnsweredPrintJobs(int count);

  // Waits until the action of the print job is listed; null when it never came.
  TPrintJobAction* WaitForAction(std::int32_t printJobID);
  bool IsListed(std::int32_t printJobID);
  // As the window answers: every answer field, then Handled, under the list's lock.
  void Answer(TPrintJobAction& action, const std::u16string& tagData, const std::u16string& tagPassword,
              bool cancel);
  // Lists answered user-details actions of the print jobs first..last in one step under the
  // list's lock, as if the user had answered each before the reaction thread came by.
  void ListAnsweredActions(std::int32_t firstPrintJobID, std::int32_t lastPrintJobID,
                           const std::u16string& tagPassword);

  TTemporaryHome Home;
  TTessaronTestPeer Peer;
  std::unique_ptr<TPrintJobActionManager> Manager;
};
