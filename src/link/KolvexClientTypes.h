#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/KolvexBytes.h"

// The 16-byte frame header. On the wire its four fields travel little-endian, whatever the
// byte order of this machine (HeaderToBytes / HeaderFromBytes).
struct TKolvexClientPacketHeader {
  static constexpr std::uint32_t KolvexMagic = 0x01760699;
  static constexpr std::size_t WireSize = 16;

  std::uint32_t Magic = KolvexMagic;
  std::uint32_t Command = 0;
  std::uint32_t Size = 0;        // payload bytes, without padding
  std::uint32_t HeaderSize = 0;  // length of the payload's fixed part

  bool operator==(const TKolvexClientPacketHeader&) const = default;
};

std::array<std::uint8_t, TKolvexClientPacketHeader::WireSize> HeaderToBytes(
    const TKolvexClientPacketHeader& header);
TKolvexClientPacketHeader HeaderFromBytes(const std::uint8_t* bytes);

enum TPopupMessageType : std::uint8_t {
  pmtInform = 0,
  pmtAccept = 1,
  pmtAccceptDecline = 2,
  pmtCostCenter = 3,
  pmtEnterUserDetails = 4,
  pmtJobCode = 5,
};

enum TPopupMessageReactionType : std::uint8_t {
  pmrOk = 0,
  pmrAccept = 1,
  pmrDecline = 2,
  pmrCostCenter = 3,
  pmrUserDetails = 4,
};

// The 34-byte record of the cost-centre list; its ID is carried byte for byte (little-endian),
// unlike the payload's other integers.
#pragma pack(push, 1)
struct TKolvexClientCostcenter {
  std::int32_t CostCenterID;
  std::uint8_t ShortName[30];
};
#pragma pack(pop)
static_assert(sizeof(TKolvexClientCostcenter) == 34, "the cost-centre record is 34 bytes on the wire");

using TKolvexClientCostCenters = std::vector<TKolvexClientCostcenter>;
using TKolvexClientJobIDList = std::vector<std::int32_t>;

// Payload fields: integers big-endian, Booleans as integers (non-zero is True), texts as UTF-16
// little-endian code units. Every helper checks that the field lies inside the payload and
// throws EPayloadRangeError otherwise, so a parser of a received payload cannot read past it.
std::int32_t GetInteger(const TIdBytes& payload, std::int64_t offset);
bool GetBoolean(const TIdBytes& payload, std::int64_t offset);
// A byte length of 0 or below gives the empty text; an odd last byte is not part of the text.
std::u16string GetString(const TIdBytes& payload, std::int64_t offset, std::int64_t byteLength);

void SetInteger(TIdBytes& payload, std::int64_t offset, std::int32_t value);
void SetBoolean(TIdBytes& payload, std::int64_t offset, bool value);
// Writes the code units only: no length and no terminator.
void SetString(TIdBytes& payload, std::int64_t offset, const std::u16string& value);
