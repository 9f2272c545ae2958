#include "link/KolvexFrame.h"

#include <algorithm>

void WriteKolvexFrame(TKolvexIPCrypt& crypt, TIdIOHandler& ioHandler, const TKolvexClientPacketHeader& header,
                      TIdBytes payload, const TAESDataBlock& key) {
  const auto headerBytes = HeaderToBytes(header);
  TAESDataBlock headerBlock;
  std::copy(headerBytes.begin(), headerBytes.end(), headerBlock.begin());
  crypt.EncryptAndWriteDataBlock(ioHandler, headerBlock, key);

  crypt.CryptAndAlignBuffer(cmEncrypt, payload, key);
  if (!payload.empty()) {
    ioHandler.WriteBufferOpen();
    ioHandler.Write(payload);
    ioHandler.WriteBufferFlush();
  }
}
