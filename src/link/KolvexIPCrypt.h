#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/AESBlockCipher.h"
#include "platform/IOHandler.h"
#include "platform/KolvexBytes.h"

// One AES-128 cipher block, or one 128-bit key.
using TAESDataBlock = std::array<std::uint8_t, 16>;
using TAES128Keys = std::vector<TAESDataBlock>;

enum TCryptMode { cmEncrypt = 0, cmDecrypt = 1 };

// Block encryption of the link: every 16-byte block is processed on its own (AES-128, ECB) by
// a cipher context that is keyed for that one block and wiped before the call returns, so no
// key schedule outlives a call. One instance belongs to one thread.
class TKolvexIPCrypt {
public:
  TKolvexIPCrypt();
  ~TKolvexIPCrypt();

  // Empties the key list and reseeds the key generator from the clock.
  void InitSecurity();

  // Zero-pads data to a multiple of 16 bytes and processes every block in place.
  void CryptAndAlignBuffer(TCryptMode mode, TIdBytes& data, const TAESDataBlock& key);
  // Throws ECipherUnavailable when the cipher cannot process the block; the first such failure
  // after the cipher last worked is logged (code 2), the ones after it are not.
  void CryptBlock(TCryptMode mode, TAESDataBlock& dataBlock, const TAESDataBlock& key);

  // A copy of key-list entry keyIndex with bytes 6 to 11 XORed with the address bytes 0 to 5.
  // Throws EKolvexException for an index outside the key list; a shorter address changes
  // only as many bytes as it has.
  TAESDataBlock GetKeyForMACAddress(const TIdBytes& macAddress, int keyIndex) const;
  // 16 pseudo-random bytes, each from 0 to 254.
  TAESDataBlock GenerateSessionKey();
  // The first 16 bytes; a shorter array leaves the rest of the key zero.
  TAESDataBlock GetBytesAsKey(const TIdBytes& bytes) const;
  // Stores key as entry keyIndex, growing the list with zero keys; a negative index throws.
  void AddKey(int keyIndex, const TAESDataBlock& key);
  const TAES128Keys& Keys() const noexcept { return FKeys; }

  // Each processes the block in place and writes its 16 bytes as one flushed write.
  void EncryptAndWriteDataBlock(TIdIOHandler& ioHandler, TAESDataBlock& dataBlock, const TAESDataBlock& key);
  void DecryptAndWriteDataBlock(TIdIOHandler& ioHandler, TAESDataBlock& dataBlock, const TAESDataBlock& key);
  // Each reads exactly 16 bytes into the block, then processes it in place.
  void ReadAndDecryptDataBlock(TIdIOHandler& ioHandler, TAESDataBlock& dataBlock, const TAESDataBlock& key);
  void ReadAndEncryptDataBlock(TIdIOHandler& ioHandler, TAESDataBlock& dataBlock, const TAESDataBlock& key);

private:
  void CryptAndWrite(TCryptMode mode, TIdIOHandler& ioHandler, TAESDataBlock& dataBlock, const TAESDataBlock& key);
  void ReadAndCrypt(TCryptMode mode, TIdIOHandler& ioHandler, TAESDataBlock& dataBlock, const TAESDataBlock& key);

  TAES128Keys FKeys;
};
