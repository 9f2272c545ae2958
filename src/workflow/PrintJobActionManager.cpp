#include "workflow/PrintJobActionManager.h"

#include <utility>

#include "settings/KolvexClientSettings.h"

TPrintJobActionManager::TPrintJobActionManager(const TPrintJobActionManagerOptions& options)
    : FPrintJobActions(std::make_unique<TPrintJobActions>(true)),
      FTessaronInterface(std::make_unique<TTessaronInterface>(options.Link)) {
  FTessaronInterface->SetServerAddress(GKolvexClientSettings().ServerAddress());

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

  FPrintJobReactionHandler = std::make_unique<TPrintJobReactionHandler>(options.ReactionPassInterval);
  FPrintJobReactionHandler->SetTessaronInterface(FTessaronInterface.get());
  FPrintJobReactionHandler->SetPrintJobActions(FPrintJobActions.get());
  FPrintJobReactionHandler->Start();
}

TPrintJobActionManager::~TPrintJobActionManager() {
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
  const auto lock = FPrintJobActions->Lock();
  if (FPrintJobActions->FindByPrintJobID(action->PrintJobID()) == nullptr) {
    FPrintJobActions->Add(std::move(action));
  }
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
  std::unique_ptr<TPrintJobActionManager> manager = std::move(PrintJobActionManager);
  manager.reset();
}
