/*
 * Checks the link's wire helpers: the 16-byte packet header stored little-endian, the big-endian
 * integer and boolean payload fields, UTF-16 text fields, the bounds checks that refuse any field
 * reaching past the payload, and the packed cost-center record.
 */
#include "link/KolvexClientTypes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/KolvexException.h"

namespace {

TEST(PacketHeader, KeepAliveHeaderTravelsLittleEndian) {
  // Command 11 shows up as 0x0B in the fifth byte with its three higher bytes zero, so each 32-bit
  // field goes low byte first.
  const auto bytes = HeaderToBytes({TKolvexClientPacketHeader::KolvexMagic, 11, 0, 0});
  const std::array<std::uint8_t, 16> expected{0x99, 0x06, 0x76, 0x01, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
}

TEST(PacketHeader, RoundTripKeepsEveryField) {
  // Sizes with the top bit set come back unchanged.
  const TKolvexClientPacketHeader header{TKolvexClientPacketHeader::KolvexMagic, 1009, 0x80000001u, 0xFFFFFFFFu};
  EXPECT_EQ(HeaderFromBytes(HeaderToBytes(header).data()), header);
}

TEST(PayloadFields, IntegersAndBooleansAreBigEndian) {
  TIdBytes payload(4);
  SetInteger(payload, 0, 1);
  EXPECT_EQ(payload, (TIdBytes{0, 0, 0, 1}));
  // A boolean takes a whole four-byte big-endian field, with true written as 1.
  SetBoolean(payload, 0, true);
  EXPECT_EQ(payload, (TIdBytes{0, 0, 0, 1}));
  SetBoolean(payload, 0, false);
  EXPECT_EQ(payload, (TIdBytes{0, 0, 0, 0}));

  EXPECT_EQ(GetInteger(TIdBytes{0xFF, 0xFF, 0xFF, 0xFE}, 0), -2);
  EXPECT_EQ(GetInteger(TIdBytes{0x7F, 0xFF, 0xFF, 0xFF}, 0), 2147483647);
  // Any nonzero value reads as true.
  EXPECT_TRUE(GetBoolean(TIdBytes{0, 0, 0, 2}, 0));
  EXPECT_FALSE(GetBoolean(TIdBytes{0, 0, 0, 0}, 0));
  // The offset counts bytes, so offset 1 reads 0, 0, 0, 5.
  EXPECT_EQ(GetInteger(TIdBytes{9, 0, 0, 0, 5}, 1), 5);
}

TEST(PayloadFields, TextsAreUtf16LittleEndianWithoutTerminator) {
  TIdBytes payload(8, 0xEE);
  SetString(payload, 1, u"abc");
  EXPECT_EQ(payload, (TIdBytes{0xEE, 0x61, 0, 0x62, 0, 0x63, 0, 0xEE}));

  const TIdBytes text{0x61, 0, 0x62, 0, 0x3B, 0xD8, 0x7A};  // "a", "b", U+D83B and one odd byte
  struct Case {
    std::int64_t byteLength;
    std::u16string expected;
  };
  // An odd trailing byte is dropped and a lone surrogate is kept as it is; lengths of 1, 0 or
  // below give an empty text rather than an error.
  for (const Case& c : {Case{7, u"ab\xD83B"}, Case{4, u"ab"}, Case{1, u""}, Case{0, u""}, Case{-4, u""}}) {
    EXPECT_EQ(GetString(text, 0, c.byteLength), c.expected) << "byte length " << c.byteLength;
  }
}

TEST(PayloadFields, EveryFieldOutsideThePayloadIsRefused) {
  const TIdBytes payload(8);
  TIdBytes writable(8);
  EXPECT_THROW(GetInteger(payload, 5), EPayloadRangeError);
  EXPECT_THROW(GetInteger(payload, -1), EPayloadRangeError);
  EXPECT_THROW(GetBoolean(TIdBytes{}, 0), EPayloadRangeError);
  EXPECT_THROW(GetString(payload, 4, 6), EPayloadRangeError);
  EXPECT_THROW(GetString(payload, 9, 2), EPayloadRangeError);
  // Even a huge length from a valid offset is refused.
  EXPECT_THROW(GetString(payload, 2, INT64_MAX), EPayloadRangeError);
  EXPECT_THROW(SetInteger(writable, 6, 1), EPayloadRangeError);
  EXPECT_THROW(SetString(writable, 4, u"abc"), EPayloadRangeError);
  // A field that ends exactly at the payload's end is accepted: offset 4 reads bytes 4 to 7, and
  // an empty text may start at 8.
  EXPECT_NO_THROW(GetInteger(payload, 4));
  EXPECT_NO_THROW(GetString(payload, 8, 0));
  EXPECT_EQ(writable, TIdBytes(8)) << "a refused write changes nothing";
}

TEST(CostCenterRecord, IsThirtyFourPackedBytes) {
  const TIdBytes wire{0x01, 0x00, 0x00, 0x00, 'A'};
  TKolvexClientCostcenter record{};
  std::memcpy(&record, wire.data(), wire.size());
  EXPECT_EQ(sizeof(record), 34u);
  EXPECT_EQ(record.CostCenterID, 1) << "the ID is carried byte for byte, little-endian";
  // ShortName starts right after the four-byte ID, at offset 4, with no padding between them.
  EXPECT_EQ(record.ShortName[0], 'A');
}

}  // namespace
