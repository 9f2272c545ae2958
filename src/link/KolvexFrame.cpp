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
  // Enough for most frames in one go; larger ones double up to their whole length.
  constexpr std::size_t FirstCapacity = 4096;
  payload.clear();
  const auto size = static_cast<std::int32_t>(header.Size);
  if (size <= 0) {
    return;
  }
  TAESDataBlock block;
  const std::size_t blocks = (static_cast<std::size_t>(size) + block.size() - 1) / block.size();
  const std::size_t length = blocks * block.size();
  for (std::size_t i = 0; i < blocks; ++i) {
    crypt.ReadAndDecryptDataBlock(ioHandler, block, key);
    if (payload.size() == payload.capacity()) {
      payload.reserve(std::min(length, std::max(FirstCapacity, 2 * payload.capacity())));
    }
    payload.insert(payload.end(), block.begin(), block.end());
  }
}
