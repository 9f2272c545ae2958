#pragma once

#include <cstdint>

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

  // Keys the context; keySizeBits must be 128, otherwise the context stays uninitialised.
  void Init(const std::uint8_t* key, int keySizeBits, TDirection direction);
  bool Initialized() const noexcept { return FContext != nullptr; }

  // Processes one 16-byte block from in to out in the direction given to Init.
  void ProcessECB(const std::uint8_t* in, std::uint8_t* out);

  void Burn() noexcept;

private:
  void* FContext = nullptr;  // EVP_CIPHER_CTX*
};
