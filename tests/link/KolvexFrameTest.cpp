#include "link/KolvexFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "platform/AESBlockCipher.h"
#include "support/MemoryIOHandler.h"

namespace {

const TAESDataBlock Key{2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5};

TKolvexClientPacketHeader Header(std::uint32_t size) {
  return {TKolvexClientPacketHeader::KolvexMagic, 1008, size, 4};
}

// Lets the cipher key a given number of contexts, then fails every further keying.
class TCipherFailingAfter {
public:
  explicit TCipherFailingAfter(int keyings) {
    KeyingsLeft() = keyings;
    TAESBlockCipher::SetKeyingFault([] { return KeyingsLeft().fetch_sub(1) <= 0; });
  }
  ~TCipherFailingAfter() { TAESBlockCipher::SetKeyingFault(nullptr); }
  TCipherFailingAfter(const TCipherFailingAfter&) = delete;
  TCipherFailingAfter& operator=(const TCipherFailingAfter&) = delete;

private:
  static std::atomic<int>& KeyingsLeft() {
    static std::atomic<int> left{0};
    return left;
  }
};

// A frame of a header block and two payload blocks, the cipher failing on each of its blocks in
// turn: nothing of the frame reaches the connection, not even the blocks encrypted before.
TEST(KolvexFrame, ACipherFailingOnAnyBlockLeavesNothingOfTheFrameWritten) {
  for (int failingBlock = 0; failingBlock < 3; ++failingBlock) {
    TKolvexIPCrypt crypt;
    TMemoryIOHandler io;
    {
      TCipherFailingAfter failure(failingBlock);
      EXPECT_THROW(WriteKolvexFrame(crypt, io, Header(20), TIdBytes(20, 0x33), Key), ECipherUnavailable)
          << "failing block " << failingBlock;
    }
    EXPECT_TRUE(io.Written.empty()) << "failing block " << failingBlock;
    EXPECT_EQ(io.Flushes, 0) << "failing block " << failingBlock;
  }
}

// A header may announce far more than the peer sends: the payload takes room for what came
// (1 MiB at most for its first blocks), not for what was announced.
TEST(KolvexFrame, APayloadGrowsWithTheBlocksThatArriveNotWithTheAnnouncedSize) {
  constexpr std::uint32_t Announced = 60 * 1024 * 1024;
  TKolvexIPCrypt crypt;
  TMemoryIOHandler sender;
  WriteKolvexFrame(crypt, sender, Header(Announced), TIdBytes(32, 0x44), Key);
  TMemoryIOHandler io;  // two payload blocks, then the read times out
  io.Incoming.assign(sender.Written.begin() + 16, sender.Written.end());
  TIdBytes payload;
  EXPECT_THROW(ReadKolvexFramePayload(crypt, io, Header(Announced), Key, payload), std::runtime_error);
  EXPECT_EQ(TIdBytes(payload.begin(), payload.begin() + 32), TIdBytes(32, 0x44));
  EXPECT_LE(payload.capacity(), 1024u * 1024) << "memory for what came, not for what was announced";
}

// Frames that arrive whole end with a payload of exactly their padded length, the sender's
// padding included.
TEST(KolvexFrame, AWholePayloadIsReadToItsPaddedLength) {
  TKolvexIPCrypt crypt;
  for (const std::uint32_t size : {1u, 16u, 17u, 4096u, 1024u * 1024u + 1u, 2500000u}) {
    TMemoryIOHandler sender;
    TIdBytes sent(size);
    for (std::size_t i = 0; i < sent.size(); ++i) {
      sent[i] = static_cast<std::uint8_t>(i * 7);
    }
    WriteKolvexFrame(crypt, sender, Header(size), sent, Key);

    TMemoryIOHandler receiver;
    receiver.Incoming.assign(sender.Written.begin() + 16, sender.Written.end());
    TIdBytes payload;
    ReadKolvexFramePayload(crypt, receiver, Header(size), Key, payload);
    sent.resize((size + 15) / 16 * 16, 0);
    EXPECT_EQ(payload, sent) << "size " << size;
    EXPECT_EQ(payload.capacity(), payload.size()) << "size " << size;
  }
}

}  // namespace
