/*
 * Converts the frame header to and from its 16-byte wire form, and reads and writes payload fields
 * by offset. The header goes field by field through the little-endian helpers, so the bytes come
 * out the same on any host. Payload integers are put together big-endian by hand. Every payload
 * accessor passes its field to CheckRange first, so a bad offset throws before any byte is read or
 * written.
 */
#include "link/KolvexClientTypes.h"

#include <string>

#include "platform/KolvexException.h"
#include "platform/TextConversion.h"

namespace {

// Lowest byte first: 0x01760699 becomes 99 06 76 01.
void PutLittleEndian(std::uint8_t* target, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    target[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

std::uint32_t TakeLittleEndian(const std::uint8_t* source) {
  std::uint32_t value = 0;
  // Walks from the highest byte down, shifting each earlier byte up by 8, so 99 06 76 01 gives
  // back 0x01760699.
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | source[i];
  }
  return value;
}

// Throws unless [offset, offset + width) lies inside a payload of the given size.
void CheckRange(std::size_t payloadSize, std::int64_t offset, std::int64_t width) {
  const auto size = static_cast<std::int64_t>(payloadSize);
  // Compares width with size minus offset instead of adding the two, so a huge offset or width
  // cannot wrap the sum. With a 10-byte payload, offset 8 and width 4 fail because 4 exceeds 2.
  if (offset < 0 || width < 0 || offset > size || width > size - offset) {
    throw EPayloadRangeError(u"payload field at offset " + Utf8ToUtf16(std::to_string(offset)) +
                             u" with " + Utf8ToUtf16(std::to_string(width)) +
                             u" bytes lies outside a payload of " +
                             Utf8ToUtf16(std::to_string(payloadSize)) + u" bytes");
  }
}

}  // namespace

std::array<std::uint8_t, TKolvexClientPacketHeader::WireSize> HeaderToBytes(
    const TKolvexClientPacketHeader& header) {
  std::array<std::uint8_t, TKolvexClientPacketHeader::WireSize> bytes{};
  PutLittleEndian(&bytes[0], header.Magic);
  PutLittleEndian(&bytes[4], header.Command);
  PutLittleEndian(&bytes[8], header.Size);
  PutLittleEndian(&bytes[12], header.HeaderSize);
  return bytes;
}

TKolvexClientPacketHeader HeaderFromBytes(const std::uint8_t* bytes) {
  return {TakeLittleEndian(&bytes[0]), TakeLittleEndian(&bytes[4]), TakeLittleEndian(&bytes[8]),
          TakeLittleEndian(&bytes[12])};
}

std::int32_t GetInteger(const TIdBytes& payload, std::int64_t offset) {
  CheckRange(payload.size(), offset, 4);
  const auto at = static_cast<std::size_t>(offset);
  // Big-endian: bytes 00 00 01 02 give 258, and FF FF FF FE give -2 through the cast below.
  const std::uint32_t value = (std::uint32_t{payload[at]} << 24) | (std::uint32_t{payload[at + 1]} << 16) |
                              (std::uint32_t{payload[at + 2]} << 8) | std::uint32_t{payload[at + 3]};
  return static_cast<std::int32_t>(value);
}

bool GetBoolean(const TIdBytes& payload, std::int64_t offset) { return GetInteger(payload, offset) != 0; }

std::u16string GetString(const TIdBytes& payload, std::int64_t offset, std::int64_t byteLength) {
  if (byteLength <= 0) {
    return {};
  }
  CheckRange(payload.size(), offset, byteLength);
  // The whole byteLength is range-checked above, odd byte included, but 5 bytes yield only 2 code
  // units.
  std::u16string text(static_cast<std::size_t>(byteLength / 2), u'\0');
  auto at = static_cast<std::size_t>(offset);
  for (char16_t& unit : text) {
    unit = static_cast<char16_t>(payload[at] | (payload[at + 1] << 8));
    at += 2;
  }
  return text;
}

void SetInteger(TIdBytes& payload, std::int64_t offset, std::int32_t value) {
  CheckRange(payload.size(), offset, 4);
  const auto at = static_cast<std::size_t>(offset);
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    // i = 0 writes bits >> 24, the top byte, mirroring GetInteger.
    payload[at + i] = static_cast<std::uint8_t>(bits >> (8 * (3 - i)));
  }
}

void SetBoolean(TIdBytes& payload, std::int64_t offset, bool value) { SetInteger(payload, offset, value ? 1 : 0); }

void SetString(TIdBytes& payload, std::int64_t offset, const std::u16string& value) {
  CheckRange(payload.size(), offset, 2 * static_cast<std::int64_t>(value.size()));
  auto at = static_cast<std::size_t>(offset);
  for (const char16_t unit : value) {
    payload[at++] = static_cast<std::uint8_t>(unit & 0xFF);
    payload[at++] = static_cast<std::uint8_t>(unit >> 8);
  }
}
