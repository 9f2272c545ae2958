#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/KolvexClientCommand.h"
#include "link/KolvexClientTypes.h"

// The client's requests to the Tessaron, each built as one command ready for the send queue:
// header (Size = the payload's length, HeaderSize = its fixed part) and payload. The
// identification (command 1) is not here: the receive thread writes it during the handshake.
namespace KolvexClientRequests {

std::unique_ptr<TKolvexClientCommand> SendPrintJobMessageReaction(std::int32_t APrintJobID,
                                                                  TPopupMessageReactionType AReactionType);  // 2
std::unique_ptr<TKolvexClientCommand> GetPrintJobDetails(std::int32_t APrintJobID);                      // 3
std::unique_ptr<TKolvexClientCommand> GetCostCenters();                                                  // 4
std::unique_ptr<TKolvexClientCommand> SetPrintJobDetails(std::int32_t APrintJobID,
                                                         std::int32_t ACostcenterID);                    // 5
std::unique_ptr<TKolvexClientCommand> GetPrintJobList();                                                 // 6
std::unique_ptr<TKolvexClientCommand> GetCustomization();                                                // 7
std::unique_ptr<TKolvexClientCommand> GetPrintJobPreview(std::int32_t APrintJobID);                      // 8
// The texts travel as they are given; ACancel tells that the user cancelled the prompt.
std::unique_ptr<TKolvexClientCommand> SetUserDetails(std::int32_t APrintJobID, const std::u16string& ATagData,
                                                     const std::u16string& ATagPassword, bool ACancel);  // 9
std::unique_ptr<TKolvexClientCommand> DeletePrintJob(std::int32_t APrintJobID);                          // 10
std::unique_ptr<TKolvexClientCommand> KeepAlive();                                                       // 11
std::unique_ptr<TKolvexClientCommand> GetCustomerInfo();                                                 // 12

}  // namespace KolvexClientRequests
