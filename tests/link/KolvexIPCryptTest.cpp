/*
 * Exercises TKolvexIPCrypt: AES-128 on single 16-byte blocks in place, and buffers zero-padded to
 * whole blocks with each block enciphered on its own. It also covers block reads and writes
 * through a memory handler that flush once per block, the error raised when the cipher cannot be
 * keyed, the byte range of session keys, and the indexed key list.
 */
#include "link/KolvexIPCrypt.h"

#include <gtest/gtest.h>

#include "link/LogLineRecorder.h"
#include "support/CipherOutage.h"
#include "support/MemoryIOHandler.h"

namespace {

// FIPS-197, Appendix C.1 (AES-128).
const TAESDataBlock FipsKey{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                            0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
const TAESDataBlock FipsPlain{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
const TAESDataBlock FipsCipher{0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                               0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};

TEST(KolvexIPCrypt, CryptBlockMatchesTheStandardBothWays) {
  TKolvexIPCrypt crypt;
  TAESDataBlock block = FipsPlain;
  // CryptBlock changes the block in place; decrypting with the same key restores it.
  crypt.CryptBlock(cmEncrypt, block, FipsKey);
  EXPECT_EQ(block, FipsCipher);
  crypt.CryptBlock(cmDecrypt, block, FipsKey);
  EXPECT_EQ(block, FipsPlain);
}

TEST(KolvexIPCrypt, CryptAndAlignBufferPadsToWholeBlocks) {
  TKolvexIPCrypt crypt;
  struct Case {
    std::size_t length;
    std::size_t padded;
  };
  // Lengths round up to the next multiple of 16, an empty buffer stays empty, and the added bytes
  // decrypt to zeros.
  for (const Case c : {Case{0, 0}, Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{32, 32}}) {
    TIdBytes data(c.length, 0x5A);
    crypt.CryptAndAlignBuffer(cmEncrypt, data, FipsKey);
    ASSERT_EQ(data.size(), c.padded) << "length " << c.length;

    TIdBytes plain = data;
    crypt.CryptAndAlignBuffer(cmDecrypt, plain, FipsKey);
    TIdBytes expected(c.length, 0x5A);
    expected.resize(c.padded, 0);
    EXPECT_EQ(plain, expected) << "length " << c.length;
  }
}

TEST(KolvexIPCrypt, EveryBlockIsEncryptedOnItsOwn) {
  TKolvexIPCrypt crypt;
  TIdBytes data(FipsPlain.begin(), FipsPlain.end());
  data.insert(data.end(), FipsPlain.begin(), FipsPlain.end());
  crypt.CryptAndAlignBuffer(cmEncrypt, data, FipsKey);
  // Two equal plaintext blocks give the same cipher block twice, so nothing chains one block to
  // the next.
  EXPECT_TRUE(std::equal(FipsCipher.begin(), FipsCipher.end(), data.begin()));
  EXPECT_TRUE(std::equal(FipsCipher.begin(), FipsCipher.end(), data.begin() + 16));
}

TEST(KolvexIPCrypt, EncryptAndWriteSendsExactlyTheCallersCipherBlock) {
  TKolvexIPCrypt crypt;
  TMemoryIOHandler io;
  TAESDataBlock block = FipsPlain;
  crypt.EncryptAndWriteDataBlock(io, block, FipsKey);
  EXPECT_EQ(block, FipsCipher);
  EXPECT_EQ(io.Written, TIdBytes(FipsCipher.begin(), FipsCipher.end()));
  // The handler sees the caller's now-encrypted block and a single flush for it.
  EXPECT_EQ(io.Flushes, 1);

  crypt.DecryptAndWriteDataBlock(io, block, FipsKey);
  EXPECT_EQ(block, FipsPlain);
}

// A cipher that cannot be keyed raises instead of leaving the block as it was for the caller to
// send; it is logged once until the cipher has worked again.
TEST(KolvexIPCrypt, AnUnusableCipherRaisesWritesNothingAndIsLoggedOncePerOutage) {
  const std::string logged =
      "TKolvexIPCrypt.CryptBlock --> AES-128 cipher context could not be keyed; the link stays down until it works "
      "again.";
  TLogLineRecorder log;
  TCipherOutage outage(TCipherOutage::AllThreads);
  TKolvexIPCrypt crypt;
  TMemoryIOHandler io;
  // Three calls fail in each round but only one line is added per round; the successful CryptBlock
  // after End is what lets the second outage be logged again.
  for (int round = 1; round <= 2; ++round) {
    outage.Begin();
    TAESDataBlock block = FipsPlain;
    EXPECT_THROW(crypt.CryptBlock(cmEncrypt, block, FipsKey), ECipherUnavailable);
    // The block stays untouched on failure.
    EXPECT_EQ(block, FipsPlain);
    EXPECT_THROW(crypt.EncryptAndWriteDataBlock(io, block, FipsKey), ECipherUnavailable);
    TIdBytes payload(40, 0x5A);
    EXPECT_THROW(crypt.CryptAndAlignBuffer(cmEncrypt, payload, FipsKey), ECipherUnavailable);
    EXPECT_TRUE(io.Written.empty());
    EXPECT_EQ(io.Flushes, 0);
    ASSERT_EQ(log.Lines().size(), static_cast<std::size_t>(round)) << "round " << round;
    EXPECT_EQ(log.Lines().back().Code, 2);
    EXPECT_EQ(log.Lines().back().Text, logged);

    outage.End();
    crypt.CryptBlock(cmEncrypt, block, FipsKey);
    EXPECT_EQ(block, FipsCipher);
  }
}

TEST(KolvexIPCrypt, ReadOperationsTakeExactlyOneBlock) {
  TKolvexIPCrypt crypt;
  TMemoryIOHandler io;
  io.Incoming.assign(FipsCipher.begin(), FipsCipher.end());
  io.Incoming.insert(io.Incoming.end(), FipsPlain.begin(), FipsPlain.end());
  // Thirty-three bytes: a cipher block, a plain block, then one spare byte.
  io.Incoming.push_back(0x01);

  TAESDataBlock block{};
  crypt.ReadAndDecryptDataBlock(io, block, FipsKey);
  EXPECT_EQ(block, FipsPlain);
  // The second read takes the plain block and encrypts it.
  crypt.ReadAndEncryptDataBlock(io, block, FipsKey);
  EXPECT_EQ(block, FipsCipher);
  EXPECT_ANY_THROW(crypt.ReadAndDecryptDataBlock(io, block, FipsKey)) << "one byte is not a block";
}

TEST(KolvexIPCrypt, SessionKeysNeverHoldTheByte255) {
  TKolvexIPCrypt crypt;
  int seen254 = 0;
  // Over 20000 keys, 320,000 bytes, 255 must never appear while 254 must appear at least once, so
  // 254 is the top of the range.
  for (int i = 0; i < 20000; ++i) {
    for (const std::uint8_t byte : crypt.GenerateSessionKey()) {
      ASSERT_NE(byte, 255);
      seen254 += byte == 254;
    }
  }
  EXPECT_GT(seen254, 0) << "the range reaches 254";
}

TEST(KolvexIPCrypt, KeyList) {
  TKolvexIPCrypt crypt;
  TAESDataBlock key;
  key.fill(0xAB);
  // Adding at index 3 grows the list to four entries, and the skipped entries are zero.
  crypt.AddKey(3, key);
  ASSERT_EQ(crypt.Keys().size(), 4u);
  EXPECT_EQ(crypt.Keys()[0], TAESDataBlock{});
  EXPECT_EQ(crypt.Keys()[2], TAESDataBlock{});
  EXPECT_EQ(crypt.Keys()[3], key);

  // With a zero entry 0, the six MAC bytes land at offsets 6 to 11 of the result.
  const TAESDataBlock derived = crypt.GetKeyForMACAddress(TIdBytes{1, 2, 3, 4, 5, 6}, 0);
  EXPECT_EQ(derived, (TAESDataBlock{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
  EXPECT_EQ(crypt.Keys()[0], TAESDataBlock{}) << "the list entry is not changed";

  // Index 4 lies past the four entries.
  EXPECT_ANY_THROW(crypt.GetKeyForMACAddress(TIdBytes{1, 2, 3, 4, 5, 6}, 4));
  EXPECT_ANY_THROW(crypt.AddKey(-1, key));
  // A short input fills the front of the key, and the rest is zero.
  EXPECT_EQ(crypt.GetBytesAsKey(TIdBytes{1, 2}), (TAESDataBlock{1, 2}));

  crypt.InitSecurity();
  EXPECT_TRUE(crypt.Keys().empty());
}

}  // namespace
