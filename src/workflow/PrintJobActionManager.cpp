/*
 * Turns the link's user-details and job-code requests into owned actions in the shared list,
 * dropping duplicates and requests beyond the count and byte bounds. It forwards the link's
 * connection and customization events to the manager's own handlers when they are set. The
 * constructor builds the list, then the link, wires the link's callbacks to this object and starts
 * the reaction handler; the destructor tears them down in reverse.
 */
#include "workflow/PrintJobActionManager.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "logging/KolvexLog.h"
#include "platform/TextConversion.h"
#include "settings/KolvexClientSettings.h"

namespace {

// What the texts of an action hold in memory, in bytes.
std::size_t TextBytes(const TPrintJobAction& action) {
  // Counts the stored UTF-16 units of the ten texts, not their capacity. A 10-unit name and a
  // 6-unit job code, with the rest empty, give 16 units, which is 32 bytes.
  std::size_t units = 0;
  for (const std::u16string* text :
       {&action.MessageText(), &action.Price(), &action.PaperItems(), &action.DocumentName(), &action.Status(),
        &action.PrinterName(), &action.Submitted(), &action.TagPassword(), &action.TagData(), &action.JobCode()}) {
    units += text->size();
  }
  return units * sizeof(char16_t);
}

// Logs the line of a dropped request unless one for the same reason was logged already.
void LogDropOnce(bool& logged, const TLogText& line) {
  // Each drop reason has its own flag, and AddUnlessListed clears both after a successful add, so
  // a later drop of either kind is logged again.
  if (!logged) {
    logged = true;
    LogError(7, line);
  }
}

}  // namespace

TPrintJobActionManager::TPrintJobActionManager(const TPrintJobActionManagerOptions& options)
    : FMaxPendingActions(options.MaxPendingActions),
      FMaxPendingActionTextBytes(options.MaxPendingActionTextBytes),
      FPrintJobActions(std::make_unique<TPrintJobActions>(true)),
      FTessaronInterface(std::make_unique<TTessaronInterface>(options.Link)) {
  FTessaronInterface->SetServerAddress(GKolvexClientSettings().ServerAddress());

  // The callbacks capture this, so the link must not outlive the manager; the destructor frees it
  // explicitly.
  FTessaronInterface->OnConnectionEstablished = [this] { ConnectionEstablished(); };
  FTessaronInterface->OnJobCode = [this](std::int32_t printJobID, const std::u16string& documentName,
                                         const std::u16string& jobCode, const std::u16string& price,
                                         std::int32_t numberOfPages) {
    JobCode(printJobID, documentName, jobCode, price, numberOfPages);
  };
  FTessaronInterface->OnConnectionLost = [this] { ConnectionLost(); };
  FTessaronInterface->OnConnectionRestored = [this] { ConnectionRestored(); };
  FTessaronInterface->OnUserDetailsRequired = [this](std::int32_t printJobID, const std::u16string& documentName) {
    UserDetailsRequired(printJobID, documentName);
  };
  FTessaronInterface->OnCustomization = [this](const std::u16string& linkText, const std::u16string& linkURL,
                                               const std::u16string& customText, std::istream& logoStream,
                                               bool alwaysShowDetails, bool showBalance) {
    Customization(linkText, linkURL, customText, logoStream, alwaysShowDetails, showBalance);
  };

  // The handler gets raw pointers to the link and the list, so it starts only after both exist and
  // is freed first.
  FPrintJobReactionHandler = std::make_unique<TPrintJobReactionHandler>(options.ReactionPassInterval);
  FPrintJobReactionHandler->SetTessaronInterface(FTessaronInterface.get());
  FPrintJobReactionHandler->SetPrintJobActions(FPrintJobActions.get());
  FPrintJobReactionHandler->Start();
}

TPrintJobActionManager::~TPrintJobActionManager() {
  // Reverse of construction: the reaction handler uses the link and the list, and the link's
  // callbacks add to the list, so each goes before what it uses.
  FPrintJobReactionHandler.reset();
  FTessaronInterface.reset();
  FPrintJobActions.reset();
}

void TPrintJobActionManager::Start() { FTessaronInterface->Connect(); }

void TPrintJobActionManager::SetServerAddress(const std::u16string& address) {
  if (address.empty()) {
    return;
  }
  FTessaronInterface->SetServerAddress(address);
  TKolvexClientSettings& settings = GKolvexClientSettings();
  // The link gets the address first, so it is in use even if saving the settings then throws.
  settings.SetServerAddress(address);
  settings.SaveSettings();
}

std::u16string TPrintJobActionManager::GetServerAddress() const { return GKolvexClientSettings().ServerAddress(); }

void TPrintJobActionManager::UserDetailsRequired(std::int32_t printJobID, const std::u16string& documentName) {
  auto action = std::make_unique<TPrintJobAction>();
  action->SetMessageText(u"Please provide user details");
  action->SetMandatory(true);
  action->SetPrintJobID(printJobID);
  action->SetDocumentName(documentName);
  action->SetMessageType(pmtEnterUserDetails);
  action->SetDetailsComplete(true);
  AddUnlessListed(std::move(action));
}

void TPrintJobActionManager::JobCode(std::int32_t printJobID, const std::u16string& documentName,
                                     const std::u16string& jobCode, const std::u16string& price,
                                     std::int32_t numberOfPages) {
  auto action = std::make_unique<TPrintJobAction>();
  action->SetJobCode(jobCode);
  action->SetMandatory(true);
  action->SetPrintJobID(printJobID);
  action->SetDocumentName(documentName);
  action->SetPrice(price);
  action->SetNumberOfPages(numberOfPages);
  action->SetMessageType(pmtJobCode);
  action->SetDetailsComplete(true);
  AddUnlessListed(std::move(action));
}

void TPrintJobActionManager::AddUnlessListed(std::unique_ptr<TPrintJobAction> action) {
  // The lookup and the Add below run under one hold of the recursive lock, so two requests for the
  // same job cannot both pass the duplicate test.
  const auto lock = FPrintJobActions->Lock();
  if (FPrintJobActions->FindByPrintJobID(action->PrintJobID()) != nullptr) {
    return;
  }
  const std::size_t textBytes = TextBytes(*action);
  // An action whose texts alone exceed the byte bound could never fit, so it is refused before the
  // list is summed.
  if (textBytes > FMaxPendingActionTextBytes) {
    LogDropOnce(FTooLargeLogged,
                LogText(u"TPrintJobActionManager --> Print-job request too large: its texts take {} bytes, more than "
                        u"the {} that pending actions may hold; it is dropped. Print job: ({})",
                        textBytes, FMaxPendingActionTextBytes, action->PrintJobID()));
    return;
  }
  if (!HasRoomFor(textBytes)) {
    LogDropOnce(FTooManyLogged, LogText(u"TPrintJobActionManager --> Too many pending print-job actions; requests "
                                        u"are dropped until there is room. Print job: ({})",
                                        action->PrintJobID()));
    return;
  }
  // A successful add re-arms both log messages, so the next drop of either kind is logged again.
  FTooLargeLogged = false;
  FTooManyLogged = false;
  FPrintJobActions->Add(std::move(action));
}

bool TPrintJobActionManager::HasRoomFor(std::size_t textBytes) const {
  const std::int32_t count = FPrintJobActions->Count();
  // The count bound is checked first: with 1000 actions listed and the default bound, the request
  // is refused without summing any texts.
  if (count >= FMaxPendingActions) {
    return false;
  }
  // Count and Items take the recursive lock again, which the caller already holds. The sum starts
  // from the new action's bytes passed in.
  for (std::int32_t index = 0; index < count; ++index) {
    textBytes += TextBytes(*FPrintJobActions->Items(index));
  }
  return textBytes <= FMaxPendingActionTextBytes;
}

void TPrintJobActionManager::Customization(const std::u16string& linkText, const std::u16string& linkURL,
                                           const std::u16string& customText, std::istream& logoStream,
                                           bool alwaysShowDetails, bool showBalance) {
  if (OnCustomization) {
    OnCustomization(linkText, linkURL, customText, logoStream, alwaysShowDetails, showBalance);
  }
}

void TPrintJobActionManager::ConnectionEstablished() {
  if (OnConnectionEstablished) {
    OnConnectionEstablished();
  }
}

void TPrintJobActionManager::ConnectionRestored() {
  if (OnConnectionRestored) {
    OnConnectionRestored();
  }
}

void TPrintJobActionManager::ConnectionLost() {
  if (OnConnectionLost) {
    OnConnectionLost();
  }
}

namespace {
std::unique_ptr<TPrintJobActionManager> PrintJobActionManager;
}

TPrintJobActionManager& GPrintJobActionManager() {
  if (!PrintJobActionManager) {
    PrintJobActionManager = std::make_unique<TPrintJobActionManager>();
  }
  return *PrintJobActionManager;
}

void FreePrintJobActionManager() {
  // The global is emptied before the manager is destroyed, so during its destruction a call to
  // GPrintJobActionManager would create a fresh one.
  std::unique_ptr<TPrintJobActionManager> manager = std::move(PrintJobActionManager);
  manager.reset();
}
