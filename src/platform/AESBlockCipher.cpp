#include "platform/AESBlockCipher.h"

#include <openssl/evp.h>

#include "platform/KolvexException.h"

namespace {

EVP_CIPHER_CTX* Context(void* handle) { return static_cast<EVP_CIPHER_CTX*>(handle); }

// Fetched once: an implicit fetch on every keying costs more than the key expansion itself.
// The cipher description holds no key material.
const EVP_CIPHER* Aes128Ecb() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  return cipher;
}

}  // namespace

TAESBlockCipher::~TAESBlockCipher() { Burn(); }

// ECB without padding turns the context into the plain block function of one direction.
void TAESBlockCipher::Init(const std::uint8_t* key, int keySizeBits, TDirection direction) {
  Burn();
  if (keySizeBits != 128) {
    return;
  }
  EVP_CIPHER_CTX* context = Aes128Ecb() != nullptr ? EVP_CIPHER_CTX_new() : nullptr;
  if (context == nullptr) {
    return;
  }
  const int encrypt = direction == TDirection::Encrypt ? 1 : 0;
  if (EVP_CipherInit_ex2(context, Aes128Ecb(), key, nullptr, encrypt, nullptr) != 1 ||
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
    throw EKolvexException(u"AES-128 block operation failed");
  }
}

// EVP_CIPHER_CTX_free cleanses the key schedule before it releases the memory.
void TAESBlockCipher::Burn() noexcept {
  EVP_CIPHER_CTX_free(Context(FContext));
  FContext = nullptr;
}
