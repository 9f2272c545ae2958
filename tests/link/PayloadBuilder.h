#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "link/KolvexClientTypes.h"

// Builds a payload field by field in the wire format: integers big-endian, texts UTF-16
// little-endian, raw bytes as they stand.
class TPayloadBuilder {
public:
  TPayloadBuilder& Int(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
      FBytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return *this;
  }
  TPayloadBuilder& Text(const std::u16string& text) {
    for (const char16_t unit : text) {
      FBytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      FBytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return *this;
  }
  TPayloadBuilder& Raw(std::initializer_list<std::uint8_t> bytes) {
    FBytes.insert(FBytes.end(), bytes);
    return *this;
  }
  TPayloadBuilder& Zeros(std::size_t count) {
    FBytes.insert(FBytes.end(), count, 0);
    return *this;
  }

  const TIdBytes& Bytes() const { return FBytes; }

private:
  TIdBytes FBytes;
};

// One received server command: its header (Size = the payload's length unless given) and payload.
struct TServerCommand {
  TKolvexClientPacketHeader Header;
  TIdBytes Data;
};

inline TServerCommand ServerCommand(std::uint32_t command, std::uint32_t headerSize, const TPayloadBuilder& payload) {
  const TIdBytes& bytes = payload.Bytes();
  return {{TKolvexClientPacketHeader::KolvexMagic, command, static_cast<std::uint32_t>(bytes.size()), headerSize},
          bytes};
}
