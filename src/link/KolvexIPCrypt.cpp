/*
 * Encrypts and decrypts the link's 16-byte blocks with AES-128 in ECB mode, keying a fresh cipher
 * context for every single block. The read and write helpers pair one 16-byte transfer on the I/O
 * handler with CryptBlock. CryptAndAlignBuffer pads a buffer to whole blocks and processes it in
 * place. Session keys come from one generator that all instances share under GRandomLock and that
 * every constructor reseeds. Each instance keeps its own indexed key list for GetKeyForMACAddress.
 */
#include "link/KolvexIPCrypt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>

#include "logging/KolvexLog.h"
#include "platform/AESBlockCipher.h"
#include "platform/KolvexException.h"

namespace {

// The process-wide pseudo-random generator behind GenerateSessionKey. It is not a
// cryptographic source; nothing in the client draws a key that protects data from it.
std::mutex GRandomLock;
std::minstd_rand& RandomGenerator() {
  static std::minstd_rand generator;
  return generator;
}

// Set once an unusable cipher has been logged and cleared by the next block it processes, so that
// a cipher that stays unusable is logged once, not once per block, frame or reconnect. The link's
// threads share it: together they log one line.
std::atomic<bool> GCipherFailureLogged{false};

}  // namespace

TKolvexIPCrypt::TKolvexIPCrypt() { InitSecurity(); }

TKolvexIPCrypt::~TKolvexIPCrypt() = default;

void TKolvexIPCrypt::InitSecurity() {
  FKeys.clear();
  std::lock_guard<std::mutex> lock(GRandomLock);
  // Reseeds the shared generator, not a copy held by the instance, so constructing any instance
  // restarts the sequence that every GenerateSessionKey call draws from.
  RandomGenerator().seed(
      static_cast<std::minstd_rand::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void TKolvexIPCrypt::CryptAndAlignBuffer(TCryptMode mode, TIdBytes& data, const TAESDataBlock& key) {
  const std::size_t blockSize = TAESDataBlock{}.size();
  // Rounds up: 20 bytes give 2 blocks and are padded with 12 zero bytes to 32, while empty data
  // gives 0 blocks and stays empty.
  const std::size_t blocks = (data.size() + blockSize - 1) / blockSize;
  data.resize(blocks * blockSize, 0);
  TAESDataBlock block;
  for (std::size_t i = 0; i < blocks; ++i) {
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(i * blockSize);
    std::copy_n(first, blockSize, block.begin());
    // If a block throws, the blocks before it stay processed in data. WriteKolvexFrame writes only
    // after this returns, so such a buffer never reaches the link.
    CryptBlock(mode, block, key);
    std::copy(block.begin(), block.end(), first);
  }
}

// Nothing is ever sent in clear: a block the cipher cannot process raises ECipherUnavailable,
// and the caller writes nothing of it.
void TKolvexIPCrypt::CryptBlock(TCryptMode mode, TAESDataBlock& dataBlock, const TAESDataBlock& key) {
  try {
    TAESBlockCipher cipher;  // its destructor wipes the key schedule, also when a step throws
    cipher.Init(key.data(), 128,
                mode == cmEncrypt ? TAESBlockCipher::TDirection::Encrypt : TAESBlockCipher::TDirection::Decrypt);
    if (!cipher.Initialized()) {
      throw ECipherUnavailable(u"AES-128 cipher context could not be keyed");
    }
    // Processing into a separate block leaves dataBlock as it was when a step throws.
    TAESDataBlock output{};
    cipher.ProcessECB(dataBlock.data(), output.data());
    dataBlock = output;
  } catch (const ECipherUnavailable& failure) {
    // exchange lets exactly one caller, across all threads, change the flag from false to true and
    // log the failure. Exceptions of other types pass through unlogged.
    if (!GCipherFailureLogged.exchange(true)) {
      LogError(2, LogText(u"TKolvexIPCrypt.CryptBlock --> {}; the link stays down until it works again.", failure.Message()));
    }
    throw;
  }
  // A processed block clears the flag so that the next outage is logged again. The load comes
  // first so that the flag is not written on every block while the cipher works.
  if (GCipherFailureLogged.load(std::memory_order_relaxed)) {
    GCipherFailureLogged.store(false);
  }
}

TAESDataBlock TKolvexIPCrypt::GetKeyForMACAddress(const TIdBytes& macAddress, int keyIndex) const {
  if (keyIndex < 0 || static_cast<std::size_t>(keyIndex) >= FKeys.size()) {
    throw EKolvexException(u"key index outside the key list");
  }
  TAESDataBlock key = FKeys[static_cast<std::size_t>(keyIndex)];
  for (std::size_t i = 0; i < 6 && i < macAddress.size(); ++i) {
    key[6 + i] ^= macAddress[i];
  }
  return key;
}

TAESDataBlock TKolvexIPCrypt::GenerateSessionKey() {
  std::uniform_int_distribution<int> draw(0, 254);
  TAESDataBlock key;
  std::lock_guard<std::mutex> lock(GRandomLock);
  // The lock is held for all 16 draws, so concurrent callers each take a whole consecutive run of
  // the shared sequence and never interleave.
  for (auto& byte : key) {
    byte = static_cast<std::uint8_t>(draw(RandomGenerator()));
  }
  return key;
}

TAESDataBlock TKolvexIPCrypt::GetBytesAsKey(const TIdBytes& bytes) const {
  TAESDataBlock key{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
  return key;
}

void TKolvexIPCrypt::AddKey(int keyIndex, const TAESDataBlock& key) {
  if (keyIndex < 0) {
    throw EKolvexException(u"negative key index");
  }
  const auto index = static_cast<std::size_t>(keyIndex);
  // Adding index 3 to an empty list grows it to 4 entries, with entries 0 to 2 left as zero keys.
  if (FKeys.size() < index + 1) {
    FKeys.resize(index + 1, TAESDataBlock{});
  }
  FKeys[index] = key;
}

void TKolvexIPCrypt::EncryptAndWriteDataBlock(TIdIOHandler& ioHandler, TAESDataBlock& dataBlock,
                                              const TAESDataBlock& key) {
  CryptAndWrite(cmEncrypt, ioHandler, dataBlock, key);
}

void TKolvexIPCrypt::DecryptAndWriteDataBlock(TIdIOHandler& ioHandler, TAESDataBlock& dataBlock,
                                              const TAESDataBlock& key) {
  CryptAndWrite(cmDecrypt, ioHandler, dataBlock, key);
}

void TKolvexIPCrypt::ReadAndDecryptDataBlock(TIdIOHandler& ioHandler, TAESDataBlock& dataBlock,
                                             const TAESDataBlock& key) {
  ReadAndCrypt(cmDecrypt, ioHandler, dataBlock, key);
}

void TKolvexIPCrypt::ReadAndEncryptDataBlock(TIdIOHandler& ioHandler, TAESDataBlock& dataBlock,
                                             const TAESDataBlock& key) {
  ReadAndCrypt(cmEncrypt, ioHandler, dataBlock, key);
}

void TKolvexIPCrypt::CryptAndWrite(TCryptMode mode, TIdIOHandler& ioHandler, TAESDataBlock& dataBlock,
                                   const TAESDataBlock& key) {
  // The block is processed in place before the write. On a cipher failure nothing is written and
  // the block stays as it was.
  CryptBlock(mode, dataBlock, key);
  ioHandler.WriteBufferOpen();
  ioHandler.Write(TIdBytes(dataBlock.begin(), dataBlock.end()));
  ioHandler.WriteBufferFlush();
}

void TKolvexIPCrypt::ReadAndCrypt(TCryptMode mode, TIdIOHandler& ioHandler, TAESDataBlock& dataBlock,
                                  const TAESDataBlock& key) {
  TIdBytes received;
  ioHandler.ReadBytes(received, dataBlock.size());
  // A short read throws before the block is touched, so a partial block is never processed.
  if (received.size() != dataBlock.size()) {
    throw EKolvexException(u"short read of a cipher block");
  }
  std::copy_n(received.begin(), dataBlock.size(), dataBlock.begin());
  CryptBlock(mode, dataBlock, key);
}
