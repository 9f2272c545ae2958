/*
 * Bounds-checks reads from one received payload. The constructor fixes a limit, which is the
 * smaller of the header's Size and the bytes that actually arrived. Every read goes through
 * Require against that limit, and a read that fails throws EInvalidServerPayload with a message
 * naming the field. Fixed-part reads take an explicit offset, while the Next methods advance a
 * cursor that StartVariablePart or StartVariablePartAt must set first.
 */
#include "link/ServerPayloadReader.h"

#include <algorithm>

#include "platform/TextConversion.h"

namespace {

std::u16string Number(std::int64_t value) { return Utf8ToUtf16(std::to_string(value)); }

// A Size of 0x80000000 or more counts as a frame without payload; and no read may pass the
// array that actually arrived, whatever Size claims.
std::int64_t ReadableLimit(const TKolvexClientPacketHeader& header, const TIdBytes& data) {
  // Example: Size 100 with 60 bytes received gives a limit of 60, and Size 0xFFFFFFF0 turns
  // negative as int32 and gives 0.
  const auto size = static_cast<std::int32_t>(header.Size);
  return size <= 0 ? 0 : std::min<std::int64_t>(size, static_cast<std::int64_t>(data.size()));
}

}  // namespace

// HeaderSize is also cast through int32, so a value of 0x80000000 or more turns negative and
// StartVariablePart refuses it.
TServerPayloadReader::TServerPayloadReader(const TKolvexClientPacketHeader& header, const TIdBytes& data)
    : FData(data), FLimit(ReadableLimit(header, data)), FHeaderSize(static_cast<std::int32_t>(header.HeaderSize)) {}

std::int32_t TServerPayloadReader::Integer(std::int64_t offset) const {
  Require(offset, 4, u"a fixed-part field");
  return GetInteger(FData, offset);
}

bool TServerPayloadReader::Boolean(std::int64_t offset) const {
  Require(offset, 4, u"a fixed-part field");
  return GetBoolean(FData, offset);
}

std::int32_t TServerPayloadReader::Count(std::int64_t offset, std::u16string_view what) const {
  const std::int32_t value = Integer(offset);
  if (value < 0) {
    throw EInvalidServerPayload(std::u16string(what) + u" is negative (" + Number(value) + u")");
  }
  return value;
}

void TServerPayloadReader::StartVariablePart() {
  if (FHeaderSize < 0 || FHeaderSize > FLimit) {
    throw EInvalidServerPayload(u"HeaderSize " + Number(FHeaderSize) + u" lies outside the payload of " +
                                Number(FLimit) + u" bytes");
  }
  FCursor = FHeaderSize;
}

void TServerPayloadReader::StartVariablePartAt(std::int64_t offset) { FCursor = offset; }

std::u16string TServerPayloadReader::NextText(std::int32_t byteLength, std::u16string_view what) {
  Require(FCursor, byteLength, what);
  std::u16string text = GetString(FData, FCursor, byteLength);
  FCursor += byteLength;
  return text;
}

TIdBytes TServerPayloadReader::NextBytes(std::int32_t byteLength, std::u16string_view what) {
  Require(FCursor, byteLength, what);
  const auto first = FData.begin() + static_cast<std::ptrdiff_t>(FCursor);
  TIdBytes bytes(first, first + byteLength);
  FCursor += byteLength;
  return bytes;
}

// Example: count 3 and width 4 with the cursor at 20 check 12 bytes at 20, move the cursor to 32
// and return 20; the 64-bit product cannot overflow.
std::int64_t TServerPayloadReader::NextRecords(std::int32_t count, std::int64_t width, std::u16string_view what) {
  const std::int64_t first = FCursor;
  Require(first, count * width, what);
  FCursor += count * width;
  return first;
}

void TServerPayloadReader::Require(std::int64_t offset, std::int64_t width, std::u16string_view what) const {
  // Width is compared with FLimit minus offset only after offset is known not to exceed FLimit, so
  // offset plus width is never computed: offset 8, width 10 and limit 16 fail because 10 exceeds
  // 8.
  if (offset < 0 || width < 0 || offset > FLimit || width > FLimit - offset) {
    throw EInvalidServerPayload(std::u16string(what) + u" (" + Number(width) + u" bytes at offset " +
                                Number(offset) + u") ends beyond the payload of " + Number(FLimit) + u" bytes");
  }
}
