#include "platform/AESBlockCipher.h"

#include <openssl/evp.h>

#include <atomic>

namespace {

EVP_CIPHER_CTX* Context(void* handle) { return static_cast<EVP_CIPHER_CTX*>(handle); }

std::atomic<TAESBlockCipher::TKeyingFault> GKeyingFault{nullptr};

// Fetched once it succeeds: an implicit fetch on every keying costs more than the key expansion
// itself. A failed fetch is not kept, so the cipher comes back once the platform offers it
// again. The cipher description holds no key material.
const EVP_CIPHER* Aes128Ecb() {
  static std::atomic<EVP_CIPHER*> fetched{nullptr};
  EVP_CIPHER* cipher = fetched.load(std::memory_order_acquire);
  if (cipher != nullptr) {
    return cipher;
  }
  cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  EVP_CIPHER* expected = nullptr;
  if (cipher != nullptr && !fetched.compare_exchange_strong(expected, cipher, std::memory_order_acq_rel)) {
    EVP_CIPHER_free(cipher);  // another thread was first
    return expected;
  }
  return cipher;
}

bool KeyingFails() {
  const TAESBlockCipher::TKeyingFault fault = GKeyingFault.load(std::memory_order_relaxed);
  return fault != nullptr && fault();
}

}  // namespace

TAESBlockCipher::~TAESBlockCipher() { Burn(); }

// ECB without padding turns the context into the plain block function of one direction.
void TAESBlockCipher::Init(const std::uint8_t* key, int keySizeBits, TDirection direction) {
  Burn();
  if (keySizeBits != 128 || KeyingFails()) {
    return;
  }
  const EVP_CIPHER* cipher = Aes128Ecb();
  EVP_CIPHER_CTX* context = cipher != nullptr ? EVP_CIPHER_CTX_new() : nullptr;
  if (context == nullptr) {
    return;
  }
  const int encrypt = direction == TDirection::Encrypt ? 1 : 0;
  if (EVP_CipherInit_ex2(context, cipher, key, nullptr, encrypt, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
    EVP_CIPHER_CTX_free(context);
    return;
  }
  FContext = context;
}

void TAESBlockCipher::ProcessECB(const std::uint8_t* in, std::uint8_t* out) {
  int written = 0;
  if (FContext == nullptr || EVP_CipherUpdate(Context(FContext), out, &written, in, BlockSize) != 1 ||
      written != BlockSize) {
    throw ECipherUnavailable(u"AES-128 block operation failed");
  }
}

// EVP_CIPHER_CTX_free cleanses the key schedule before it releases the memory.
void TAESBlockCipher::Burn() noexcept {
  EVP_CIPHER_CTX_free(Context(FContext));
  FContext = nullptr;
}

void TAESBlockCipher::SetKeyingFault(TKeyingFault fault) noexcept { GKeyingFault.store(fault); }
