#include "link/KolvexFrame.h"

#include <algorithm>

// The whole frame is encrypted before its first byte is written, so that a cipher that fails
// on any block leaves nothing of the frame on the connection.
void WriteKolvexFrame(TKolvexIPCrypt& crypt, TIdIOHandler& ioHandler, const TKolvexClientPacketHeader& header,
                      TIdBytes payload, const TAESDataBlock& key) {
  const auto headerBytes = HeaderToBytes(header);
  TAESDataBlock headerBlock;
  std::copy(headerBytes.begin(), headerBytes.end(), headerBlock.begin());
  crypt.CryptBlock(cmEncrypt, headerBlock, key);
  crypt.CryptAndAlignBuffer(cmEncrypt, payload, key);

  ioHandler.WriteBufferOpen();
  ioHandler.Write(TIdBytes(headerBlock.begin(), headerBlock.end()));
  ioHandler.WriteBufferFlush();
  if (!payload.empty()) {
    ioHandler.WriteBufferOpen();
    ioHandler.Write(payload);
    ioHandler.WriteBufferFlush();
  }
}

TFrameHeaderVerdict CheckKolvexFrameHeader(const TKolvexClientPacketHeader& header, std::int32_t maxFrameSize) {
  if (header.Magic != TKolvexClientPacketHeader::KolvexMagic) {
    return TFrameHeaderVerdict::WrongMagic;
  }
  return static_cast<std::int32_t>(header.Size) > maxFrameSize ? TFrameHeaderVerdict::TooLarge
                                                               : TFrameHeaderVerdict::Accepted;
}

void ReadKolvexFramePayload(TKolvexIPCrypt& crypt, TIdIOHandler& ioHandler, const TKolvexClientPacketHeader& header,
                            const TAESDataBlock& key, TIdBytes& payload) {
  // Room for a frame of up to 1 MiB is made in one go once its first block is there, so that
  // such frames cost one allocation as before; larger ones double up to their whole length.
  // Room made per block would cost more than the copy itself.
  constexpr std::size_t FirstStep = 1024 * 1024;
  payload.clear();
  const auto size = static_cast<std::int32_t>(header.Size);
  if (size <= 0) {
    return;
  }
  TAESDataBlock block;
  const std::size_t length = (static_cast<std::size_t>(size) + block.size() - 1) / block.size() * block.size();
  for (std::size_t at = 0; at < length; at += block.size()) {
    crypt.ReadAndDecryptDataBlock(ioHandler, block, key);
    if (at == payload.size()) {
      const std::size_t grown = std::min(length, std::max(FirstStep, 2 * payload.size()));
      payload.reserve(grown);  // exactly: a resize alone may take twice the room
      payload.resize(grown);
    }
    std::copy(block.begin(), block.end(), payload.begin() + static_cast<std::ptrdiff_t>(at));
  }
}
