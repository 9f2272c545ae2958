// The link encrypts every 16-byte block with a freshly keyed cipher context that is wiped right
// after; these benchmarks set that cost against OpenSSL's raw AES-128-ECB over the same bytes.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "link/KolvexIPCrypt.h"

namespace {

const TAESDataBlock BenchKey{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void LinkBlockEncryption(benchmark::State& state) {
  TKolvexIPCrypt crypt;
  const auto length = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    TIdBytes payload(length, 0x5A);
    crypt.CryptAndAlignBuffer(cmEncrypt, payload, BenchKey);
    benchmark::DoNotOptimize(payload.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void RawCipherEncryption(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, BenchKey.data(), nullptr);
  EVP_CIPHER_CTX_set_padding(context, 0);
  for (auto _ : state) {
    TIdBytes payload(length, 0x5A);
    int written = 0;
    EVP_EncryptUpdate(context, payload.data(), &written, payload.data(), static_cast<int>(payload.size()));
    benchmark::DoNotOptimize(payload.data());
  }
  EVP_CIPHER_CTX_free(context);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

BENCHMARK(LinkBlockEncryption)->Arg(16)->Arg(4096)->Arg(1 << 20);
BENCHMARK(RawCipherEncryption)->Arg(16)->Arg(4096)->Arg(1 << 20);

}  // namespace
