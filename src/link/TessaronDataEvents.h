#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>

#include "link/KolvexClientTypes.h"

// The events that the server's commands raise, one per command. Each is called only when set,
// on the command-consumer thread. Texts and arrays are the handler's own copies; a stream lives
// only for the duration of the call.
using TSimplePopupEvent = std::function<void(const std::u16string& AMessage)>;
using TPrintJobMessageActionEvent =
    std::function<void(std::int32_t PrintJobID, const std::u16string& PopupMessage, TPopupMessageType MessageType)>;
using TPrintJobDetailsEvent = std::function<void(
    std::int32_t PrintJobID, std::int32_t CostCenterID, const std::u16string& DocumentName,
    const std::u16string& PrinterName, const std::u16string& Status, const std::u16string& Submitted,
    const std::u16string& Price, const std::u16string& PaperItems)>;
using TCostcenterListEvent = std::function<void(const TKolvexClientCostCenters& Costcenters)>;
using TPrintJobIDEvent = std::function<void(std::int32_t PrintJobID)>;
using TPrintJobListEvent = std::function<void(const TKolvexClientJobIDList& PrintJobIDs)>;
using TCustomizationEvent =
    std::function<void(const std::u16string& ALinkText, const std::u16string& ALinkURL,
                       const std::u16string& ACustomText, std::istream& ALogoStream, bool AlwaysShowDetails,
                       bool ShowBalance)>;
using TPreviewEvent = std::function<void(std::istream& APreviewStream)>;
using TUserDetailsEvent = std::function<void(std::int32_t PrintJobID, const std::u16string& DocumentName)>;
using TJobCodeEvent =
    std::function<void(std::int32_t PrintJobID, const std::u16string& DocumentName, const std::u16string& JobCode,
                       const std::u16string& Price, std::int32_t NumberOfPages)>;
using TCustomerInfoEvent =
    std::function<void(std::int32_t CustomerID, std::int32_t ADefaultCostCenterID,
                       const std::u16string& PersonalBalance, const std::u16string& BudgetBalance,
                       const std::u16string& LanguageCode)>;

// The data events of the server link; the facade exposes them as its own members.
struct TTessaronDataEvents {
  TSimplePopupEvent OnSimplePopup;
  TPrintJobMessageActionEvent OnPrintJobMessageAction;
  TPrintJobDetailsEvent OnPrintJobDetails;
  TCostcenterListEvent OnCostCenterList;
  TPrintJobIDEvent OnPrintJobDetailsRequired;
  TPrintJobListEvent OnPrintJobList;
  TCustomizationEvent OnCustomization;
  TPreviewEvent OnPreview;
  TUserDetailsEvent OnUserDetailsRequired;
  TJobCodeEvent OnJobCode;
  TCustomerInfoEvent OnCustomerInfo;
};
