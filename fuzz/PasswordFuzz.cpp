// The stored tag password comes from a file the user can edit: its decoding (Base64, then
// Windows-1252, then the scrambler) must take any text, and a password that the code page can
// hold must survive being stored and read back.
#include <cstdint>
#include <string>

#include "platform/Base64.h"
#include "platform/TextConversion.h"
#include "settings/KolvexClientSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TIdBytes decoded = Base64Decode(text);
  if (Base64Decode(Base64Encode(decoded)) != decoded) {
    __builtin_trap();  // encoding is exact
  }
  DecodeTagPassword(Utf8ToUtf16(text));

  // Printable Latin-1 characters are exactly those that Windows-1252 holds unchanged.
  std::u16string password;
  for (std::size_t i = 0; i < size; ++i) {
    if ((data[i] >= 0x20 && data[i] <= 0x7E) || data[i] >= 0xA0) {
      password.push_back(data[i]);
    }
  }
  if (DecodeTagPassword(EncodeTagPassword(password)) != password) {
    __builtin_trap();
  }
  return 0;
}
