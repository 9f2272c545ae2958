#pragma once

#include <cstdint>

#include "platform/KolvexException.h"

// The cipher cannot be used: AES-128 could not be fetched or keyed, or a block operation failed.
class ECipherUnavailable : public EKolvexException {
public:
  using EKolvexException::EKolvexException;
};

// One AES-128 block cipher context (FIPS-197) for single ECB blocks in one direction. The
// context holds a key schedule; Burn wipes it, and the destructor burns what is left.
class TAESBlockCipher {
public:
  static constexpr int BlockSize = 16;
  enum class TDirection { Encrypt, Decrypt };

  TAESBlockCipher() = default;
  ~TAESBlockCipher();
  TAESBlockCipher(const TAESBlockCipher&) = delete;
  TAESBlockCipher& operator=(const TAESBlockCipher&) = delete;

  // Keys the context; keySizeBits must be 128, otherwise the context stays uninitialised. It
  // also stays so while the platform cannot fetch AES-128 (for example while no provider
  // offers it); a later Init fetches again.
  void Init(const std::uint8_t* key, int keySizeBits, TDirection direction);
  bool Initialized() const noexcept { return FContext != nullptr; }

  // Processes one 16-byte block from in to out in the direction given to Init; throws
  // ECipherUnavailable when the context is not initialised or the operation fails.
  void ProcessECB(const std::uint8_t* in, std::uint8_t* out);

  void Burn() noexcept;

  // Test seam: while the installed function returns true (on the thread that calls Init),
  // Init leaves the context uninitialised, as when the platform cannot fetch AES-128. Null,
  // the default, removes it.
  using TKeyingFault = bool (*)();
  static void SetKeyingFault(TKeyingFault fault) noexcept;

private:
  void* FContext = nullptr;  // EVP_CIPHER_CTX*
};
