/*
 * Builds the client's folder paths from HOME, its name and version from argument 0 and the build,
 * and offers small text helpers: padding, enclosing, and the byte-wise XOR scrambler the stored
 * tag password goes through.
 */
#include "settings/KolvexUtils.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/CommandLine.h"
#include "platform/FileUtils.h"
#include "platform/TextConversion.h"

namespace {

constexpr char16_t ScramblerConstant = 0x9E;

}  // namespace

std::u16string GetKolvexDataPath() {
  const char* home = std::getenv("HOME");
  return IncludeTrailingPathDelimiter(SystemPathToUtf16(home != nullptr ? home : "")) + u"kolvex/";
}

std::u16string GetKolvexIniPath() { return GetKolvexDataPath() + u"ini/"; }

std::u16string GetKolvexLogPath() { return GetKolvexDataPath() + u"log/"; }

// An empty new extension strips the extension, so "/usr/bin/client.bin" gives "client".
std::u16string GetApplicationName() { return ChangeFileExt(ExtractFileName(ParamStr(0)), u""); }

// The build's project version stands in for the application bundle's version.
std::u16string GetFileVersionString(const std::u16string& /*fileName*/) { return Utf8ToUtf16(KOLVEX_CLIENT_VERSION); }

std::u16string GetApplicationVersionString() { return GetFileVersionString(ParamStr(0)); }

std::int64_t GetFileSize(const std::u16string& fileName) {
  struct stat status {};
  // Any stat failure returns 0, so a missing entry and an empty file look alike.
  if (::stat(Utf16ToSystemPath(fileName).c_str(), &status) != 0) {
    return 0;
  }
  return static_cast<std::int64_t>(status.st_size);
}

std::u16string PadStringWithChar(const std::u16string& text, char16_t fill, std::uint8_t length, bool padLeft) {
  // With length a uint8_t the result never exceeds 255 units; for example, "abc" with '0', 5 and
  // padLeft gives "00abc", and "abcdef" with 4 gives "abcd".
  if (text.size() >= length) {
    return text.substr(0, length);
  }
  const std::u16string padding(length - text.size(), fill);
  return padLeft ? padding + text : text + padding;
}

std::u16string PadString(const std::u16string& text, std::uint8_t length) {
  return PadStringWithChar(text, u' ', length, false);
}

std::u16string EncapString(const std::u16string& text, const std::u16string& enclosing) {
  return enclosing + text + enclosing;
}

std::u16string Crypt(const std::u16string& text) {
  std::u16string result(text);
  for (char16_t& unit : result) {
    // The high byte is dropped: 0x0141 becomes 0x41 ^ 0x9E = 0xDF, and scrambling again yields
    // 0x41, not 0x0141.
    unit = static_cast<char16_t>((unit & 0xFF) ^ ScramblerConstant);
  }
  return result;
}
