// The frame path of the link as the threads run it, over an in-memory connection: the send side
// encrypts and writes a frame, the receive side reads the header, checks it and reads and
// decrypts the payload. Reported as frames per second (items) and payload bytes per second.
#include <benchmark/benchmark.h>

#include "link/KolvexFrame.h"
#include "support/MemoryIOHandler.h"

namespace {

const TAESDataBlock SessionKey{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

TKolvexClientPacketHeader HeaderFor(std::size_t payloadSize) {
  return {TKolvexClientPacketHeader::KolvexMagic, 1008, static_cast<std::uint32_t>(payloadSize), 4};
}

void FrameEncryptAndWrite(benchmark::State& state) {
  TKolvexIPCrypt crypt;
  const auto length = static_cast<std::size_t>(state.range(0));
  const TIdBytes payload(length, 0x42);
  for (auto _ : state) {
    TMemoryIOHandler connection;
    WriteKolvexFrame(crypt, connection, HeaderFor(length), payload, SessionKey);
    benchmark::DoNotOptimize(connection.Written.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void FrameReadAndDecrypt(benchmark::State& state) {
  TKolvexIPCrypt crypt;
  const auto length = static_cast<std::size_t>(state.range(0));
  TMemoryIOHandler sender;
  WriteKolvexFrame(crypt, sender, HeaderFor(length), TIdBytes(length, 0x42), SessionKey);
  for (auto _ : state) {
    TMemoryIOHandler connection;
    connection.Incoming = sender.Written;
    TAESDataBlock block;
    crypt.ReadAndDecryptDataBlock(connection, block, SessionKey);
    const TKolvexClientPacketHeader header = HeaderFromBytes(block.data());
    if (CheckKolvexFrameHeader(header, 64 * 1024 * 1024) != TFrameHeaderVerdict::Accepted) {
      state.SkipWithError("header rejected");
      break;
    }
    TIdBytes payload;
    ReadKolvexFramePayload(crypt, connection, header, SessionKey, payload);
    benchmark::DoNotOptimize(payload.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

BENCHMARK(FrameEncryptAndWrite)->Arg(0)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(FrameReadAndDecrypt)->Arg(0)->Arg(64)->Arg(4096)->Arg(1 << 20);

}  // namespace
