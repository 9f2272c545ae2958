/*
 * Wraps OpenSSL's block Base64 routines, and encoding is a single call. Decoding first keeps only
 * the alphabet characters before the first "=". It then pads a short final group with "A" so
 * OpenSSL sees whole groups, and finally trims the bytes those filler characters produced.
 */
#include "platform/Base64.h"

#include <openssl/evp.h>

#include <limits>

#include "platform/KolvexException.h"

namespace {

bool IsAlphabetCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Only ever called with whole groups of alphabet characters, which OpenSSL always accepts.
TIdBytes DecodeWholeGroups(const std::string& groups) {
  if (groups.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw EKolvexException(u"Base64 text too long");
  }
  TIdBytes bytes(groups.size() / 4 * 3);
  const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(groups.data()),
                                      static_cast<int>(groups.size()));
  if (decoded < 0) {
    throw EKolvexException(u"Base64 decoding failed");
  }
  return bytes;
}

}  // namespace

std::string Base64Encode(const TIdBytes& bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4 * 3 - 3)) {
    throw EKolvexException(u"Base64 input too long");
  }
  // Two bytes give (2 + 2) / 3 * 4 = 4 characters plus the zero, and resizing to written, 4, drops
  // the zero.
  std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');  // EVP_EncodeBlock adds a terminating zero
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

TIdBytes Base64Decode(std::string_view text) {
  std::string groups;
  for (const char c : text.substr(0, text.find('='))) {
    if (IsAlphabetCharacter(c)) {
      groups.push_back(c);
    }
  }
  // A tail of two or three characters carries one or two bytes; one character carries none.
  std::size_t tailBytes = 0;
  switch (groups.size() % 4) {
    // A lone leftover character holds only six bits, not a whole byte, so it is dropped.
    case 1: groups.pop_back(); break;
    // For example, "QQ" becomes "QQAA", which decodes to three bytes, and the resize below keeps 3
    // - 3 + 1 = 1 of them.
    case 2: tailBytes = 1; groups.append("AA"); break;
    case 3: tailBytes = 2; groups.append("A"); break;
    default: break;
  }
  TIdBytes bytes = DecodeWholeGroups(groups);
  if (tailBytes > 0) {
    bytes.resize(bytes.size() - 3 + tailBytes);
  }
  return bytes;
}
