#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/KolvexClientTypes.h"
#include "platform/KolvexException.h"

// A received payload whose counts, lengths or HeaderSize do not fit inside its Size bytes.
class EInvalidServerPayload : public EKolvexException {
public:
  using EKolvexException::EKolvexException;
};

// Reads one received payload, never beyond its Size bytes: the counts and lengths come from the
// server, so every field and item is checked against that limit before it is read, and a
// command that breaks it is refused with EInvalidServerPayload instead of being read.
class TServerPayloadReader {
public:
  TServerPayloadReader(const TKolvexClientPacketHeader& header, const TIdBytes& data);

  // Fixed part: fields at their fixed offsets.
  std::int32_t Integer(std::int64_t offset) const;
  bool Boolean(std::int64_t offset) const;
  // A field that holds a byte length or a number of items: negative values are refused.
  std::int32_t Count(std::int64_t offset, std::u16string_view what) const;

  // Variable part: items back to back from HeaderSize, or from a fixed offset for a command
  // that does not place them at HeaderSize.
  void StartVariablePart();
  void StartVariablePartAt(std::int64_t offset);
  std::u16string NextText(std::int32_t byteLength, std::u16string_view what);
  TIdBytes NextBytes(std::int32_t byteLength, std::u16string_view what);
  // Claims count records of the given width and returns the offset of the first one.
  std::int64_t NextRecords(std::int32_t count, std::int64_t width, std::u16string_view what);

  const TIdBytes& Data() const noexcept { return FData; }

private:
  void Require(std::int64_t offset, std::int64_t width, std::u16string_view what) const;

  const TIdBytes& FData;
  std::int64_t FLimit;
  std::int64_t FHeaderSize;
  std::int64_t FCursor = 0;
};
