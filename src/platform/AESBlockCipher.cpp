#include "platform/AESBlockCipher.h"

#include <openssl/evp.h>

#include "platform/KolvexException.h"

namespace {

EVP_CIPHER_CTX* Context(void* handle) { return static_cast<EVP_CIPHER_CTX*>(handle); }

}  // namespace

TAESBlockCipher::~TAESBlockCipher() { Burn(); }

// ECB without padding turns the context into the plain block function of one direction.
void TAESBlockCipher::Init(const std::uint8_t* key, int keySizeBits, TDirection direction) {
  Burn();
  if (keySizeBits != 128) {
    return;
  }
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr) {
    return;
  }
  const int encrypt = direction == TDirection::Encrypt ? 1 : 0;
  if (EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt) != 1 ||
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
