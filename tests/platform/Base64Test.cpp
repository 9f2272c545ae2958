/*
 * Checks Base64Encode and Base64Decode against the usual short vectors and all 256 byte values. It
 * also shows that decoding never fails: it skips characters outside the alphabet and stops at the
 * first "=".
 */
#include "platform/Base64.h"

#include <gtest/gtest.h>

namespace {

// Copies each char of the text as one byte.
TIdBytes Bytes(const std::string& text) { return TIdBytes(text.begin(), text.end()); }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(Bytes(plain)), encoded);
    EXPECT_EQ(Base64Decode(encoded), Bytes(plain)) << encoded;
  }
  // Every byte value once, so each character of the alphabet occurs. The 344-character result must
  // have no line breaks.
  TIdBytes every(256);
  for (std::size_t i = 0; i < every.size(); ++i) {
    every[i] = static_cast<std::uint8_t>(i);
  }
  const std::string encoded = Base64Encode(every);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos) << "no line breaks";
  EXPECT_EQ(Base64Decode(encoded), every);
}

TEST(Base64, InvalidInputDecodesToSomeBytesWithoutFailing) {
  // "Zm9vY": the first four characters give "foo". The lone "Y" holds only 6 bits, too few for a
  // byte. In the last case the two non-ASCII bytes are skipped, leaving "Zg==", which is "f".
  const std::pair<const char*, const char*> cases[] = {
      {"Zm9v!YmFy", "foobar"},  // characters outside the alphabet are skipped
      {"Zm 9v\nYg", "foob"},    // missing padding
      {"Zm9vY", "foo"},         // a last character alone carries no byte
      {"Zm9v=YmFy", "foo"},     // the data ends at the first "="
      {"!!!", ""},
      {"====", ""},
      {"\xC3\xA9Zg==", "f"},
  };
  for (const auto& [text, plain] : cases) {
    EXPECT_EQ(Base64Decode(text), Bytes(plain)) << text;
  }
}

}  // namespace
