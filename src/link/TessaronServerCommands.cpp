/*
 * Turns each received server command into its data event. ProcessServerCommand hands the header
 * and payload to DecodeServerCommand, which picks a parser by command code and gives it a
 * TServerPayloadReader over the payload. Each parser reads its fixed-part fields and lengths,
 * places the reader at its variable part and reads the items in wire order. It raises its event
 * only after every read has succeeded, so a malformed payload raises nothing. A payload that
 * breaks its bounds is logged and dropped, and an unknown code is ignored without a log line.
 */
#include "link/TessaronServerCommands.h"

#include <sstream>

#include "link/ServerPayloadReader.h"
#include "logging/KolvexLog.h"
#include "platform/TextConversion.h"

namespace {

// The server's command codes start here, and the parser table is indexed from this value.
constexpr std::uint32_t FirstServerCommand = 1001;
// Each cost-centre record on the wire is as wide as the structure: four bytes of ID, with the rest
// copied into ShortName.
constexpr std::int64_t CostCenterRecordSize = sizeof(TKolvexClientCostcenter);

// A raw byte block reaches its handler as a stream at position 0 over its own copy of the bytes.
std::istringstream StreamOver(const TIdBytes& bytes) {
  // The stream is opened binary and read-only over a string it owns, so it does not depend on the
  // array the bytes came from.
  return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::binary);
}

// The record's ID travels byte for byte, so it is little-endian unlike the fixed part's integers.
TKolvexClientCostcenter CostCenterAt(const TIdBytes& data, std::int64_t offset) {
  const auto at = static_cast<std::size_t>(offset);
  TKolvexClientCostcenter record{};
  std::uint32_t id = 0;
  // The loop runs i from 3 down to 0, so the byte at the record's first offset ends up lowest:
  // bytes 01 00 00 00 give ID 1.
  for (std::size_t i = 4; i-- > 0;) {
    id = (id << 8) | data[at + i];
  }
  record.CostCenterID = static_cast<std::int32_t>(id);
  // Nothing is bounds-checked here, because NextRecords has already checked that every record lies
  // inside the payload.
  std::copy(data.begin() + static_cast<std::ptrdiff_t>(at + 4),
            data.begin() + static_cast<std::ptrdiff_t>(at + CostCenterRecordSize), record.ShortName);
  return record;
}

void ProcessSimplePopupCommand(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  // The length counts bytes, not characters, and a negative one is refused before any text is
  // read.
  const std::int32_t messageLength = payload.Count(0, u"the message length");
  payload.StartVariablePart();
  const std::u16string message = payload.NextText(messageLength, u"the message");
  if (events.OnSimplePopup) {
    events.OnSimplePopup(message);
  }
}

void ProcessPrintJobMessageAction(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t printJobID = payload.Integer(0);
  // Only the least significant byte carries the message type; values above the known kinds are
  // passed on as they came.
  const auto messageType = static_cast<TPopupMessageType>(payload.Integer(4) & 0xFF);
  const std::int32_t messageLength = payload.Count(8, u"the message length");
  payload.StartVariablePart();
  const std::u16string message = payload.NextText(messageLength, u"the message");
  if (events.OnPrintJobMessageAction) {
    events.OnPrintJobMessageAction(printJobID, message, messageType);
  }
}

void ProcessPrintJobDetails(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t printJobID = payload.Integer(0);
  const std::int32_t costCenterID = payload.Integer(4);
  const std::int32_t documentNameLength = payload.Count(8, u"the document name length");
  const std::int32_t printerNameLength = payload.Count(12, u"the printer name length");
  const std::int32_t statusLength = payload.Count(16, u"the status length");
  const std::int32_t submittedLength = payload.Count(20, u"the submitted length");
  const std::int32_t priceLength = payload.Count(24, u"the price length");
  const std::int32_t paperItemsLength = payload.Count(28, u"the paper items length");
  // The six texts follow HeaderSize back to back, in the order of their lengths in the fixed part,
  // so one wrong length shifts every later text.
  payload.StartVariablePart();
  const std::u16string documentName = payload.NextText(documentNameLength, u"the document name");
  const std::u16string printerName = payload.NextText(printerNameLength, u"the printer name");
  const std::u16string status = payload.NextText(statusLength, u"the status");
  const std::u16string submitted = payload.NextText(submittedLength, u"the submitted text");
  const std::u16string price = payload.NextText(priceLength, u"the price");
  const std::u16string paperItems = payload.NextText(paperItemsLength, u"the paper items");
  if (events.OnPrintJobDetails) {
    events.OnPrintJobDetails(printJobID, costCenterID, documentName, printerName, status, submitted, price,
                             paperItems);
  }
}

void ProcessCostcenterList(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t count = payload.Count(0, u"the number of cost centres");
  payload.StartVariablePart();
  // All records are checked against the payload before the vector is reserved, so a huge count is
  // refused instead of allocating.
  const std::int64_t first = payload.NextRecords(count, CostCenterRecordSize, u"the cost-centre records");
  TKolvexClientCostCenters costCenters;
  costCenters.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    costCenters.push_back(CostCenterAt(payload.Data(), first + i * CostCenterRecordSize));
  }
  if (events.OnCostCenterList) {
    events.OnCostCenterList(costCenters);
  }
}

// The only field sits at offset 0; HeaderSize plays no part.
void ProcessPrintJobDetailsRequired(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t printJobID = payload.Integer(0);
  if (events.OnPrintJobDetailsRequired) {
    events.OnPrintJobDetailsRequired(printJobID);
  }
}

void ProcessPrintJobList(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t count = payload.Count(0, u"the number of print-job IDs");
  payload.StartVariablePart();
  // Each ID is read through Integer, which checks it again, after NextRecords has already claimed
  // the whole block.
  const std::int64_t first = payload.NextRecords(count, 4, u"the print-job IDs");
  TKolvexClientJobIDList printJobIDs;
  printJobIDs.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    printJobIDs.push_back(payload.Integer(first + 4 * i));
  }
  if (events.OnPrintJobList) {
    events.OnPrintJobList(printJobIDs);
  }
}

void ProcessCustomization(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t linkTextLength = payload.Count(0, u"the link text length");
  const std::int32_t linkURLLength = payload.Count(4, u"the link URL length");
  // The logo length is a byte count like the others, and on the wire the logo sits between the
  // link URL and the custom text.
  const std::int32_t logoLength = payload.Count(8, u"the logo length");
  const std::int32_t customTextLength = payload.Count(12, u"the custom text length");
  const bool alwaysShowDetails = payload.Boolean(16);
  const bool showBalance = payload.Boolean(20);
  payload.StartVariablePart();
  const std::u16string linkText = payload.NextText(linkTextLength, u"the link text");
  const std::u16string linkURL = payload.NextText(linkURLLength, u"the link URL");
  // A logo length of 0 gives an empty stream, and the event is still raised.
  std::istringstream logoStream = StreamOver(payload.NextBytes(logoLength, u"the logo"));
  const std::u16string customText = payload.NextText(customTextLength, u"the custom text");
  if (events.OnCustomization) {
    events.OnCustomization(linkText, linkURL, customText, logoStream, alwaysShowDetails, showBalance);
  }
}

void ProcessPreview(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t previewLength = payload.Count(0, u"the preview length");
  payload.StartVariablePart();
  std::istringstream previewStream = StreamOver(payload.NextBytes(previewLength, u"the preview"));
  if (events.OnPreview) {
    events.OnPreview(previewStream);
  }
}

// The document name always follows the two integers directly, at offset 8, whatever HeaderSize
// says.
void ProcessUserDetailsRequired(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t printJobID = payload.Integer(0);
  const std::int32_t documentNameLength = payload.Count(4, u"the document name length");
  // NextText's check covers offset 8 together with the length: with an 8-byte payload, only a
  // length of 0 passes.
  payload.StartVariablePartAt(8);
  const std::u16string documentName = payload.NextText(documentNameLength, u"the document name");
  if (events.OnUserDetailsRequired) {
    events.OnUserDetailsRequired(printJobID, documentName);
  }
}

void ProcessJobCode(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t printJobID = payload.Integer(0);
  const std::int32_t documentNameLength = payload.Count(4, u"the document name length");
  const std::int32_t jobCodeLength = payload.Count(8, u"the job code length");
  // The page count is read with Integer rather than Count, so a negative value reaches the handler
  // as it came.
  const std::int32_t numberOfPages = payload.Integer(12);
  const std::int32_t priceLength = payload.Count(16, u"the price length");
  payload.StartVariablePart();
  const std::u16string documentName = payload.NextText(documentNameLength, u"the document name");
  const std::u16string jobCode = payload.NextText(jobCodeLength, u"the job code");
  const std::u16string price = payload.NextText(priceLength, u"the price");
  if (events.OnJobCode) {
    events.OnJobCode(printJobID, documentName, jobCode, price, numberOfPages);
  }
}

void ProcessCustomerInfo(const TTessaronDataEvents& events, TServerPayloadReader& payload) {
  const std::int32_t customerID = payload.Integer(0);
  const std::int32_t personalBalanceLength = payload.Count(4, u"the personal balance length");
  const std::int32_t budgetBalanceLength = payload.Count(8, u"the budget balance length");
  const std::int32_t languageCodeLength = payload.Count(12, u"the language code length");
  // The default cost-centre ID sits after the three lengths on the wire, but it is the handler's
  // second argument.
  const std::int32_t defaultCostCenterID = payload.Integer(16);
  payload.StartVariablePart();
  const std::u16string personalBalance = payload.NextText(personalBalanceLength, u"the personal balance");
  const std::u16string budgetBalance = payload.NextText(budgetBalanceLength, u"the budget balance");
  const std::u16string languageCode = payload.NextText(languageCodeLength, u"the language code");
  if (events.OnCustomerInfo) {
    events.OnCustomerInfo(customerID, defaultCostCenterID, personalBalance, budgetBalance, languageCode);
  }
}

using TServerCommandParser = void (*)(const TTessaronDataEvents&, TServerPayloadReader&);

// Indexed by the command code minus 1001; command 1010 has no parser and is ignored.
constexpr TServerCommandParser ServerCommandParsers[] = {
    ProcessSimplePopupCommand,       // 1001
    ProcessPrintJobMessageAction,    // 1002
    ProcessPrintJobDetails,          // 1003
    ProcessCostcenterList,           // 1004
    ProcessPrintJobDetailsRequired,  // 1005
    ProcessPrintJobList,             // 1006
    ProcessCustomization,            // 1007
    ProcessPreview,                  // 1008
    ProcessUserDetailsRequired,      // 1009
    nullptr,                         // 1010
    ProcessJobCode,                  // 1011
    ProcessCustomerInfo,             // 1012
};

}  // namespace

void DecodeServerCommand(const TTessaronDataEvents& events, const TKolvexClientPacketHeader& header,
                         const TIdBytes& data) {
  // The subtraction is unsigned, so a code below 1001 wraps to a huge index. For example, 1000
  // gives 0xFFFFFFFF and 1013 gives 12, and both lie past the twelve-entry table.
  const std::uint32_t index = header.Command - FirstServerCommand;
  if (index >= std::size(ServerCommandParsers) || ServerCommandParsers[index] == nullptr) {
    return;
  }
  // A reader is built only for a code that has a parser, so an ignored command is never
  // bounds-checked.
  TServerPayloadReader payload(header, data);
  ServerCommandParsers[index](events, payload);
}

void ProcessServerCommand(const TTessaronDataEvents& events, const TKolvexClientPacketHeader& header,
                          const TIdBytes& data) {
  // Only EInvalidServerPayload is caught here; any other exception, including one thrown by an
  // event handler, leaves this function.
  try {
    DecodeServerCommand(events, header, data);
  } catch (const EInvalidServerPayload& failure) {
    LogError(2, LogText(u"TTessaronInterface.ProcessCommand --> Invalid payload of command {} dropped: {}",
                        header.Command, failure.Message()));
  }
}
