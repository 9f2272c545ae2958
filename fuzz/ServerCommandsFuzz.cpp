// A server command is whatever the peer sends: any header and payload must decode into an event
// or be refused, never read outside the payload, and every decoded value must come from inside
// the payload's Size bytes. Input: byte 0 picks the command (1000 to 1013), bytes 1 to 4 are
// HeaderSize and bytes 5 to 8 Size (little-endian), the rest is the payload.
#include <cstdint>
#include <istream>
#include <iterator>
#include <string>

#include "link/ServerPayloadReader.h"
#include "link/TessaronServerCommands.h"

namespace {

std::uint32_t LittleEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

// Every text and stream of an event is a part of the payload, so none can be longer than it.
void Expect(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) {
    return 0;
  }
  const TKolvexClientPacketHeader header{TKolvexClientPacketHeader::KolvexMagic, 1000u + data[0] % 14u,
                                         LittleEndian(data + 5), LittleEndian(data + 1)};
  const TIdBytes payload(data + 9, data + size);
  const std::size_t limit = payload.size();
  const auto fits = [limit](const std::u16string& text) { Expect(2 * text.size() <= limit); };
  const auto drain = [limit](std::istream& stream) {
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    Expect(bytes.size() <= limit);
  };

  TTessaronDataEvents events;
  events.OnSimplePopup = fits;
  events.OnPrintJobMessageAction = [&](std::int32_t, const std::u16string& message, TPopupMessageType) {
    fits(message);
  };
  events.OnPrintJobDetails = [&](std::int32_t, std::int32_t, const std::u16string& a, const std::u16string& b,
                                 const std::u16string& c, const std::u16string& d, const std::u16string& e,
                                 const std::u16string& f) { fits(a + b + c + d + e + f); };
  events.OnCostCenterList = [&](const TKolvexClientCostCenters& list) { Expect(34 * list.size() <= limit); };
  events.OnPrintJobList = [&](const TKolvexClientJobIDList& list) { Expect(4 * list.size() <= limit); };
  events.OnCustomization = [&](const std::u16string& a, const std::u16string& b, const std::u16string& c,
                               std::istream& logo, bool, bool) {
    fits(a + b + c);
    drain(logo);
  };
  events.OnPreview = drain;
  events.OnUserDetailsRequired = [&](std::int32_t, const std::u16string& name) { fits(name); };
  events.OnJobCode = [&](std::int32_t, const std::u16string& a, const std::u16string& b, const std::u16string& c,
                         std::int32_t) { fits(a + b + c); };
  events.OnCustomerInfo = [&](std::int32_t, std::int32_t, const std::u16string& a, const std::u16string& b,
                              const std::u16string& c) { fits(a + b + c); };
  try {
    DecodeServerCommand(events, header, payload);
  } catch (const EInvalidServerPayload&) {
  }
  return 0;
}
