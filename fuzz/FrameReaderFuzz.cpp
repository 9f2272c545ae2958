// What the Tessaron sends after the handshake, as the receive path takes it: the input is the
// plain byte stream, encrypted here block by block with a session key, then read back frame by
// frame (header check, payload blocks) and every accepted frame is decoded as a server command.
// A rejected header or a stream that ends mid-frame ends the run, as it drops the connection.
#include <cstdint>

#include "link/KolvexFrame.h"
#include "link/ServerPayloadReader.h"
#include "link/TessaronServerCommands.h"
#include "support/MemoryIOHandler.h"

namespace {

const TAESDataBlock SessionKey{7, 1, 4, 9, 2, 8, 5, 3, 6, 0, 11, 13, 12, 10, 15, 14};
// Small, so that the fuzzer reaches the size check; the client's own bound is far larger.
constexpr std::int32_t MaxFrameSize = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TKolvexIPCrypt crypt;
  TMemoryIOHandler connection;
  connection.Incoming.assign(data, data + size);
  crypt.CryptAndAlignBuffer(cmEncrypt, connection.Incoming, SessionKey);

  TTessaronDataEvents events;  // no handler: the decoded data is dropped, as the client does
  try {
    for (;;) {
      TAESDataBlock block;
      crypt.ReadAndDecryptDataBlock(connection, block, SessionKey);
      const TKolvexClientPacketHeader header = HeaderFromBytes(block.data());
      if (CheckKolvexFrameHeader(header, MaxFrameSize) != TFrameHeaderVerdict::Accepted) {
        return 0;
      }
      TIdBytes payload;
      ReadKolvexFramePayload(crypt, connection, header, SessionKey, payload);
      try {
        DecodeServerCommand(events, header, payload);
      } catch (const EInvalidServerPayload&) {
      }
    }
  } catch (const std::runtime_error&) {  // the memory connection's read time-out: the stream ended
  }
  return 0;
}
