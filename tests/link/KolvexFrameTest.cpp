#include "link/KolvexFrame.h"

#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
