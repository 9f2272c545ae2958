/*
 * Plays the server end of the link for tests. It accepts the client, sends a session key wrapped
 * under PresharedAESKey, then reads and writes frames as 16-byte AES-128 ECB blocks under that
 * key. Every later call uses the stored session key, so AcceptAndSendKey or AcceptAndHandshake
 * must succeed before ReceiveFrame or EncodeFrame give meaningful results.
 */
#include "support/TessaronTestPeer.h"

#include <algorithm>

#include "link/KolvexClientReceiveThread.h"
#include "platform/AESBlockCipher.h"

namespace {

// Straight on the platform's cipher rather than the client's block encryption, so that what the
// client does with an unusable cipher (see CipherOutage.h) does not touch the peer.
TAESDataBlock Crypt(TCryptMode mode, const TAESDataBlock& block, const TAESDataBlock& key) {
  // Uses a fresh cipher for each call, keyed for one direction and applied to a single block.
  TAESBlockCipher cipher;
  cipher.Init(key.data(), 128,
              mode == cmEncrypt ? TAESBlockCipher::TDirection::Encrypt : TAESBlockCipher::TDirection::Decrypt);
  TAESDataBlock output;
  cipher.ProcessECB(block.data(), output.data());
  return output;
}

TAESDataBlock ToBlock(const TIdBytes& bytes) {
  TAESDataBlock block{};
  // Copies at most 16 bytes and leaves the rest zero, so a short read cannot overrun the block.
  std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
  return block;
}

}  // namespace

TIdBytes TTessaronTestPeer::TFrame::Payload() const {
  const auto size = static_cast<std::int32_t>(Header.Size);
  // Size passes through std::int32_t, so a value with the top bit set counts as no payload. The
  // length is also capped at the bytes received, which drops the zero padding of the last block.
  const std::size_t length = size > 0 ? std::min(static_cast<std::size_t>(size), Blocks.size()) : 0;
  return TIdBytes(Blocks.begin(), Blocks.begin() + static_cast<std::ptrdiff_t>(length));
}

TTessaronTestPeer::TTessaronTestPeer() = default;

TAESDataBlock TTessaronTestPeer::MakeKey(std::uint8_t seed) {
  TAESDataBlock key;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // The key is deterministic for each seed and wraps mod 256: seed 1 gives 32, 39, 46 and so on.
    key[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + 1);
  }
  return key;
}

std::optional<TIdBytes> TTessaronTestPeer::AcceptAndSendKey(const TAESDataBlock& sessionKey, TDeadline deadline) {
  if (!FServer.Accept(deadline)) {
    return std::nullopt;
  }
  auto greeting = FServer.Receive(8, deadline);
  if (!greeting) {
    return std::nullopt;
  }
  // Stored only once the 8-byte greeting has arrived; frames later use it in both directions.
  FSessionKey = sessionKey;
  const TAESDataBlock keyBlock = Crypt(cmEncrypt, sessionKey, PresharedAESKey);
  FServer.Send(TIdBytes(keyBlock.begin(), keyBlock.end()));
  return greeting;
}

std::optional<TTessaronTestPeer::THandshake> TTessaronTestPeer::AcceptAndHandshake(const TAESDataBlock& sessionKey,
                                                                                   TDeadline deadline) {
  auto greeting = AcceptAndSendKey(sessionKey, deadline);
  if (!greeting) {
    return std::nullopt;
  }
  THandshake handshake;
  handshake.Greeting = std::move(*greeting);
  auto proof = FServer.Receive(16, deadline);
  if (!proof) {
    return std::nullopt;
  }
  handshake.Proof = Crypt(cmDecrypt, ToBlock(*proof), FSessionKey);
  return handshake;
}

bool TTessaronTestPeer::AcceptAndClose(TDeadline deadline) {
  if (!FServer.Accept(deadline)) {
    return false;
  }
  FServer.CloseConnection();
  return true;
}

std::optional<TTessaronTestPeer::TFrame> TTessaronTestPeer::ReceiveFrame(TDeadline deadline) {
  auto headerBytes = FServer.Receive(16, deadline);
  if (!headerBytes) {
    return std::nullopt;
  }
  TFrame frame;
  const TAESDataBlock headerBlock = Crypt(cmDecrypt, ToBlock(*headerBytes), FSessionKey);
  frame.Header = HeaderFromBytes(headerBlock.data());
  const auto size = static_cast<std::int32_t>(frame.Header.Size);
  // Rounds up to whole blocks: a Size of 20 reads (20 + 15) / 16 = 2 blocks, 32 bytes, which
  // Payload trims back to 20.
  const std::size_t blocks = size > 0 ? (static_cast<std::size_t>(size) + 15) / 16 : 0;
  for (std::size_t i = 0; i < blocks; ++i) {
    auto blockBytes = FServer.Receive(16, deadline);
    if (!blockBytes) {
      return std::nullopt;
    }
    const TAESDataBlock block = Crypt(cmDecrypt, ToBlock(*blockBytes), FSessionKey);
    frame.Blocks.insert(frame.Blocks.end(), block.begin(), block.end());
  }
  return frame;
}

TIdBytes TTessaronTestPeer::EncodeFrame(const TKolvexClientPacketHeader& header, const TIdBytes& payload) const {
  const auto headerBytes = HeaderToBytes(header);
  // Header and payload are laid end to end and zero-padded to a multiple of 16. With a 16-byte
  // header and 5 payload bytes that is (16 + 5 + 15) / 16 * 16 = 32 bytes.
  TIdBytes plain((headerBytes.size() + payload.size() + 15) / 16 * 16, 0);
  std::copy(headerBytes.begin(), headerBytes.end(), plain.begin());
  std::copy(payload.begin(), payload.end(), plain.begin() + static_cast<std::ptrdiff_t>(headerBytes.size()));
  TIdBytes wire;
  for (std::size_t at = 0; at < plain.size(); at += 16) {
    TAESDataBlock block;
    std::copy_n(plain.begin() + static_cast<std::ptrdiff_t>(at), 16, block.begin());
    block = Crypt(cmEncrypt, block, FSessionKey);
    wire.insert(wire.end(), block.begin(), block.end());
  }
  return wire;
}
