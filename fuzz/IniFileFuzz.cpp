// Feeds arbitrary bytes to the text decoding of INI files and to the INI reader as a settings file,
// then reads every key the client reads and writes the image back, as a start of the client does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/IniFile.h"
#include "platform/TextConversion.h"

namespace {

const std::string& FuzzFilePath() {
  static const std::string path = [] {
    std::atexit([] { std::remove(FuzzFilePath().c_str()); });
    return "/tmp/kolvex-ini-fuzz-" + std::to_string(getpid()) + ".ini";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Text decoding without the UTF-8 mark: valid UTF-8 reads as UTF-8; a stray byte never becomes
  // U+FFFD, which would lose the character it stood for; no byte gives more than one code unit;
  // and each line is decoded on its own, whatever the lines after it hold.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string mixed = Utf8OrWindows1252ToUtf16(bytes);
  const std::u16string strict = Utf8ToUtf16(bytes);
  if ((Utf16ToUtf8(strict) == bytes && mixed != strict) ||
      (bytes.find("\xEF\xBF\xBD") == std::string_view::npos && mixed.find(u'\uFFFD') != std::u16string::npos) ||
      mixed.size() > bytes.size()) {
    __builtin_trap();
  }
  if (const std::size_t lineEnd = bytes.find_first_of("\r\n"); lineEnd != std::string_view::npos) {
    if (mixed != Utf8OrWindows1252ToUtf16(bytes.substr(0, lineEnd + 1)) +
                     Utf8OrWindows1252ToUtf16(bytes.substr(lineEnd + 1))) {
      __builtin_trap();
    }
  }

  const std::string& path = FuzzFilePath();
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  try {
    TMemIniFile ini(Utf8ToUtf16(path));
    for (const char16_t* key : {u"server", u"language", u"allow details storage", u"details popup timeout (ms)",
                                u"keep user details", u"tag data", u"tag password"}) {
      ini.ReadString(u"general", key, u"");
      ini.ReadInteger(u"general", key, 0);
      ini.ReadBool(u"general", key, false);
    }
    ini.WriteString(u"General", u"Server", u"127.0.0.1");
    ini.WriteInteger(u"logging", u"Logging MaxFileSize", 2048);
    const std::string image = ini.Image();
    ini.UpdateFile();
    // A file the client wrote is one it reads again, to the same image.
    try {
      if (TMemIniFile(Utf8ToUtf16(path)).Image() != image) {
        __builtin_trap();
      }
    } catch (const std::exception&) {
      __builtin_trap();
    }
  } catch (const std::exception&) {
  }
  return 0;
}
