/*
 * Builds each client request as a command whose header carries the magic value, the command code,
 * Size set to the payload length and the given HeaderSize. Most requests are a row of 32-bit
 * integers whose HeaderSize is the whole payload, so a request without fields has Size and
 * HeaderSize 0. SetUserDetails alone adds texts after a 16-byte fixed part.
 */
#include "link/TessaronClientRequests.h"

#include <initializer_list>
#include <utility>

namespace {

std::unique_ptr<TKolvexClientCommand> Request(std::uint32_t command, std::uint32_t headerSize, TIdBytes payload) {
  auto request = std::make_unique<TKolvexClientCommand>();
  request->SetCommandHeader({TKolvexClientPacketHeader::KolvexMagic, command,
                             static_cast<std::uint32_t>(payload.size()), headerSize});
  request->SetData(std::move(payload));
  return request;
}

// A request whose payload is a row of integers and nothing else.
std::unique_ptr<TKolvexClientCommand> IntegerRequest(std::uint32_t command, std::initializer_list<std::int32_t> fields) {
  // Each field takes four bytes: two fields give an 8-byte payload with the fields at offsets 0
  // and 4.
  TIdBytes payload(4 * fields.size());
  std::int64_t offset = 0;
  for (const std::int32_t field : fields) {
    SetInteger(payload, offset, field);
    offset += 4;
  }
  const auto headerSize = static_cast<std::uint32_t>(payload.size());
  return Request(command, headerSize, std::move(payload));
}

}  // namespace

namespace KolvexClientRequests {

std::unique_ptr<TKolvexClientCommand> SendPrintJobMessageReaction(std::int32_t APrintJobID,
                                                                  TPopupMessageReactionType AReactionType) {
  return IntegerRequest(2, {APrintJobID, static_cast<std::int32_t>(AReactionType)});
}

std::unique_ptr<TKolvexClientCommand> GetPrintJobDetails(std::int32_t APrintJobID) {
  return IntegerRequest(3, {APrintJobID});
}

std::unique_ptr<TKolvexClientCommand> GetCostCenters() { return IntegerRequest(4, {}); }

std::unique_ptr<TKolvexClientCommand> SetPrintJobDetails(std::int32_t APrintJobID, std::int32_t ACostcenterID) {
  return IntegerRequest(5, {APrintJobID, ACostcenterID});
}

std::unique_ptr<TKolvexClientCommand> GetPrintJobList() { return IntegerRequest(6, {}); }

std::unique_ptr<TKolvexClientCommand> GetCustomization() { return IntegerRequest(7, {}); }

std::unique_ptr<TKolvexClientCommand> GetPrintJobPreview(std::int32_t APrintJobID) {
  return IntegerRequest(8, {APrintJobID});
}

std::unique_ptr<TKolvexClientCommand> SetUserDetails(std::int32_t APrintJobID, const std::u16string& ATagData,
                                                     const std::u16string& ATagPassword, bool ACancel) {
  constexpr std::int64_t FixedPart = 16;
  // The byte lengths count two bytes per UTF-16 code unit of each string.
  const auto tagDataBytes = static_cast<std::int32_t>(2 * ATagData.size());
  const auto tagPasswordBytes = static_cast<std::int32_t>(2 * ATagPassword.size());
  // Example: tag data of 2 code units and a password of 1 give 4 and 2 bytes. The payload is then
  // 22 bytes, with the tag data at 16 and the password at 20.
  TIdBytes payload(static_cast<std::size_t>(FixedPart + tagDataBytes + tagPasswordBytes));
  SetInteger(payload, 0, APrintJobID);
  SetInteger(payload, 4, tagDataBytes);
  SetInteger(payload, 8, tagPasswordBytes);
  // The flag fills offsets 12 to 15 and closes the fixed part that HeaderSize 16 announces. The
  // password's offset depends on the tag data's byte length written at offset 4.
  SetBoolean(payload, 12, ACancel);
  SetString(payload, FixedPart, ATagData);
  SetString(payload, FixedPart + tagDataBytes, ATagPassword);
  return Request(9, FixedPart, std::move(payload));
}

std::unique_ptr<TKolvexClientCommand> DeletePrintJob(std::int32_t APrintJobID) {
  return IntegerRequest(10, {APrintJobID});
}

std::unique_ptr<TKolvexClientCommand> KeepAlive() { return IntegerRequest(11, {}); }

std::unique_ptr<TKolvexClientCommand> GetCustomerInfo() { return IntegerRequest(12, {}); }

}  // namespace KolvexClientRequests
