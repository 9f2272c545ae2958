#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "link/TessaronInterface.h"
#include "workflow/PrintJobActions.h"
#include "workflow/PrintJobReactionHandler.h"

// What tests shorten or redirect; the defaults are those of the running client.
struct TPrintJobActionManagerOptions {
  std::chrono::milliseconds ReactionPassInterval = TPrintJobReactionHandler::DefaultPassInterval;
  TTessaronLinkOptions Link;
  // A request that would list more actions, or more bytes of their texts, than these is
  // dropped, so that a server cannot make the client hold requests without end. The user
  // answers one at a time; real installations have a handful pending.
  std::int32_t MaxPendingActions = 1000;
  std::size_t MaxPendingActionTextBytes = 16 * 1024 * 1024;
};

// Ties the server link to the main window: turns the server's user-details and job-code requests
// into actions in the shared list, where the window finds them, and owns the reaction thread
// that sends the answers back. Created, configured and started on the user-interface thread;
// its handlers run on the link's threads and touch only the action list.
class TPrintJobActionManager {
public:
  // The manager's own events; nothing in the client assigns them, so what they forward is
  // dropped. Assign them before Start: they are called on the link's threads.
  TNotifyEvent OnConnectionEstablished;
  TNotifyEvent OnConnectionRestored;
  TNotifyEvent OnConnectionLost;
  TCustomizationEvent OnCustomization;

  // Builds the list and the link (its threads suspended), hands the link the stored server
  // address, subscribes to it and starts the reaction thread. A failure frees what was built
  // and reaches the caller.
  explicit TPrintJobActionManager(const TPrintJobActionManagerOptions& options = {});
  // Stops the reaction thread, then the link, then frees the actions still listed, unanswered.
  ~TPrintJobActionManager();
  TPrintJobActionManager(const TPrintJobActionManager&) = delete;
  TPrintJobActionManager& operator=(const TPrintJobActionManager&) = delete;

  // Starts the link; called once, after the server address is set.
  void Start();

  // An empty address is ignored; any other goes to the link (for its next connect) and is saved
  // in the settings. A failure to write the settings reaches the caller.
  void SetServerAddress(const std::u16string& address);
  // The address stored in the settings.
  std::u16string GetServerAddress() const;

  TPrintJobActions& PrintJobActions() noexcept { return *FPrintJobActions; }

private:
  void UserDetailsRequired(std::int32_t printJobID, const std::u16string& documentName);
  void JobCode(std::int32_t printJobID, const std::u16string& documentName, const std::u16string& jobCode,
               const std::u16string& price, std::int32_t numberOfPages);
  void Customization(const std::u16string& linkText, const std::u16string& linkURL,
                     const std::u16string& customText, std::istream& logoStream, bool alwaysShowDetails,
                     bool showBalance);
  void ConnectionEstablished();
  void ConnectionRestored();
  void ConnectionLost();

  // Adds the action unless its print job is listed already, in any state, or the list has no
  // room for it, as one step under the list's lock. A request is dropped either because its
  // texts alone exceed the bound or because the list is full; the first drop for each reason is
  // logged, the ones after it are not, until an action is added again.
  void AddUnlessListed(std::unique_ptr<TPrintJobAction> action);
  // Whether the listed actions and texts of this many bytes fit; call under the list's lock.
  bool HasRoomFor(std::size_t textBytes) const;

  const std::int32_t FMaxPendingActions;
  const std::size_t FMaxPendingActionTextBytes;
  bool FTooLargeLogged = false;  // under the list's lock
  bool FTooManyLogged = false;   // under the list's lock

  // Built in this order and released in the reverse one by the destructor: no thread can reach
  // the list after it is freed.
  std::unique_ptr<TPrintJobActions> FPrintJobActions;
  std::unique_ptr<TTessaronInterface> FTessaronInterface;
  std::unique_ptr<TPrintJobReactionHandler> FPrintJobReactionHandler;
};

// The single manager, created on first use; used on the user-interface thread only. A failed
// creation leaves it unset, and the next call tries again.
TPrintJobActionManager& GPrintJobActionManager();
// Frees the single manager at program end, before the log and the settings go.
void FreePrintJobActionManager();
