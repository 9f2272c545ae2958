// The link encrypts every 16-byte block with a freshly keyed cipher context that is wiped right
// after. These benchmarks set the link's frame path against OpenSSL's raw AES-128-ECB over the
// same bytes, in the same run: "share_of_raw_cipher" is the link's speed as a fraction of the
// cipher's own.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>

#include "link/KolvexFrame.h"
#include "support/MemoryIOHandler.h"

namespace {

const TAESDataBlock BenchKey{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// One context keyed once, as a bulk cipher user would run it.
class TRawCipher {
public:
  TRawCipher() : FContext(EVP_CIPHER_CTX_new()) {
    EVP_EncryptInit_ex(FContext, EVP_aes_128_ecb(), nullptr, BenchKey.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(FContext, 0);
  }
  ~TRawCipher() { EVP_CIPHER_CTX_free(FContext); }
  TRawCipher(const TRawCipher&) = delete;
  TRawCipher& operator=(const TRawCipher&) = delete;

  void Encrypt(TIdBytes& data) {
    int written = 0;
    EVP_EncryptUpdate(FContext, data.data(), &written, data.data(), static_cast<int>(data.size()));
  }

private:
  EVP_CIPHER_CTX* FContext;
};

void RawCipherEncryption(benchmark::State& state) {
  TRawCipher cipher;
  TIdBytes payload(static_cast<std::size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    cipher.Encrypt(payload);
    benchmark::DoNotOptimize(payload.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void FrameAgainstRawCipher(benchmark::State& state) {
  TKolvexIPCrypt crypt;
  TRawCipher cipher;
  const auto length = static_cast<std::size_t>(state.range(0));
  const TKolvexClientPacketHeader header{TKolvexClientPacketHeader::KolvexMagic, 1008,
                                         static_cast<std::uint32_t>(length), 4};
  const TIdBytes payload(length, 0x5A);
  TIdBytes raw = payload;
  std::chrono::steady_clock::duration frameTime{};
  std::chrono::steady_clock::duration rawTime{};
  for (auto _ : state) {
    TMemoryIOHandler connection;
    const auto start = std::chrono::steady_clock::now();
    WriteKolvexFrame(crypt, connection, header, payload, BenchKey);
    const auto written = std::chrono::steady_clock::now();
    cipher.Encrypt(raw);
    const auto encrypted = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(connection.Written.data());
    benchmark::DoNotOptimize(raw.data());
    frameTime += written - start;
    rawTime += encrypted - written;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
  state.counters["share_of_raw_cipher"] =
      std::chrono::duration<double>(rawTime).count() / std::chrono::duration<double>(frameTime).count();
}

BENCHMARK(RawCipherEncryption)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(FrameAgainstRawCipher)->Arg(64)->Arg(4096)->Arg(1 << 20);

}  // namespace
