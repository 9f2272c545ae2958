/*
 * Keeps an INI file in memory as ordered sections of lines, so that reads, writes and the text
 * written back all work on one image. The constructor decodes the bytes by their mark and Load
 * splits them into sections. FindKey serves every read, WriteString every write, and Text rebuilds
 * the whole image for Image and UpdateFile. A line that is no key line is kept whole in
 * TLine::Key, which is how the layout survives a round trip.
 */
#include "platform/IniFile.h"

#include <cerrno>
#include <iterator>

#include "platform/AsciiCase.h"
#include "platform/FileUtils.h"
#include "platform/TextConversion.h"

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Control characters count as blank along with the space, so a stray tab never becomes part of a
// key or value.
bool IsBlank(char16_t c) { return c <= u' '; }

std::u16string Trim(std::u16string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) {
    ++first;
  }
  while (last > first && IsBlank(text[last - 1])) {
    --last;
  }
  return std::u16string(text.substr(first, last - first));
}

// Pairs the bytes two by two into code units in the chosen byte order; an odd last byte is
// dropped.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<std::uint8_t>(bytes[i]);
    const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
    text.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return text;
}

// UTF-8 as the client writes it. Without the UTF-8 mark, a line that is no UTF-8 comes from an
// editor working in an 8-bit code page (a Latin-1 comment, say) and is read as Windows-1252,
// while the UTF-8 lines around it stay UTF-8; with the mark, the file is UTF-8 and a stray byte
// stands alone as U+FFFD.
std::u16string DecodeFileText(std::string_view bytes) {
  // The UTF-16 marks are tested before the UTF-8 one; each is stripped, and the flag passed on
  // picks the byte order.
  if (bytes.substr(0, 2) == "\xFF\xFE") {
    return DecodeUtf16(bytes.substr(2), false);
  }
  if (bytes.substr(0, 2) == "\xFE\xFF") {
    return DecodeUtf16(bytes.substr(2), true);
  }
  if (bytes.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark) {
    return Utf8ToUtf16(bytes.substr(Utf8ByteOrderMark.size()));
  }
  return Utf8OrWindows1252ToUtf16(bytes);
}

// As the client writes every INI file: UTF-8 behind the mark.
std::string EncodeFileText(std::u16string_view text) { return std::string(Utf8ByteOrderMark) + Utf16ToUtf8(text); }

bool IsCommentLine(std::u16string_view trimmed) {
  return !trimmed.empty() && (trimmed.front() == u';' || trimmed.front() == u'#');
}

// A line break inside a written value would split the file's own line structure.
std::u16string SingleLine(std::u16string text) {
  for (char16_t& c : text) {
    if (c == u'\r' || c == u'\n') {
      c = u' ';
    }
  }
  return text;
}

// An empty run of digits is no number, so a bare sign or prefix ("-", "0x") is refused.
std::optional<std::uint32_t> ParseDigits(std::u16string_view digits, std::uint32_t base) {
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char16_t c : digits) {
    std::uint32_t digit = 0;
    if (c >= u'0' && c <= u'9') {
      digit = static_cast<std::uint32_t>(c - u'0');
    } else if (base == 16 && AsciiLowerCase(c) >= u'a' && AsciiLowerCase(c) <= u'f') {
      digit = static_cast<std::uint32_t>(AsciiLowerCase(c) - u'a' + 10);
    } else {
      return std::nullopt;
    }
    // The bound check after each step keeps the 64-bit value small: before a step it is at most
    // 0x80000000, and 0x80000000 * 16 + 15 still fits.
    value = value * base + digit;
    if (value > 0x80000000ULL) {  // beyond every signed 32-bit magnitude
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// Sign first, then base prefix, then digits: "-$1F" gives -31, and a blank anywhere makes the text
// no number.
std::optional<std::int32_t> TryStrToInt(const std::u16string& text) {
  std::u16string_view rest(text);
  bool negative = false;
  if (!rest.empty() && (rest.front() == u'-' || rest.front() == u'+')) {
    negative = rest.front() == u'-';
    rest.remove_prefix(1);
  }
  std::uint32_t base = 10;
  // A lone "x" is a prefix too, so "x1F" reads as 31.
  if (!rest.empty() && (rest.front() == u'$' || AsciiLowerCase(rest.front()) == u'x')) {
    base = 16, rest.remove_prefix(1);
  } else if (rest.size() >= 2 && rest[0] == u'0' && AsciiLowerCase(rest[1]) == u'x') {
    base = 16, rest.remove_prefix(2);
  }
  const std::optional<std::uint32_t> magnitude = ParseDigits(rest, base);
  // The bound differs by sign: 0x80000000 passes only after a minus, so "-2147483648" gives the
  // int32 minimum while "2147483648" is refused.
  if (!magnitude || (!negative && *magnitude > 0x7FFFFFFFU)) {
    return std::nullopt;
  }
  const auto value = static_cast<std::int64_t>(*magnitude);
  // Negating in 64 bits keeps 0x80000000 from overflowing before the narrowing.
  return static_cast<std::int32_t>(negative ? -value : value);
}

TMemIniFile::TMemIniFile(std::u16string fileName) : FFileName(std::move(fileName)) {
  if (const std::optional<std::string> bytes = ReadFileBytes(FFileName, MaximumFileSize)) {
    const std::u16string text = DecodeFileText(*bytes);
    // Bytes within MaximumFileSize can decode to more code units than MaximumTextLength, such as 3
    // MiB of ASCII; that text is refused.
    if (text.size() > MaximumTextLength) {
      RaiseFileError(u"Cannot read", FFileName, EFBIG);
    }
    Load(text);
  }
}

// Splits at CR, LF or CRLF. A line that is "[...]" after trimming opens a section, lines before
// any section are kept verbatim, and each line inside a section becomes a key line or a whole
// line.
void TMemIniFile::Load(const std::u16string& text) {
  TSection* current = nullptr;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) {
      end = text.size();
    }
    std::u16string line = text.substr(start, end - start);
    // A CRLF pair counts as one break; a text ending in a break moves start past the end, so no
    // empty last line is added.
    start = end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
    const std::u16string trimmed = Trim(line);
    if (trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']') {
      // The name is trimmed inside the brackets; a later section of the same name gets its own
      // entry.
      FSections.push_back({Trim(std::u16string_view(trimmed).substr(1, trimmed.size() - 2)), trimmed, {}});
      // Taken only after the push_back, since a push can move every section in the vector.
      current = &FSections.back();
      continue;
    }
    if (current == nullptr) {
      FLinesBeforeFirstSection.push_back(std::move(line));
      continue;
    }
    const std::size_t equals = trimmed.find(u'=');
    // A comment line keeps any "=" it holds; such lines and those without "=" are stored whole and
    // untrimmed.
    if (equals == std::u16string::npos || IsCommentLine(trimmed)) {
      current->Lines.push_back({std::move(line), {}, false});
    } else {
      const std::u16string_view view(trimmed);
      // Only the trimmed key and value are kept, so " a = b " is written back as "a=b".
      current->Lines.push_back({Trim(view.substr(0, equals)), Trim(view.substr(equals + 1)), true});
    }
  }
}

// A key line is never blank, even with an empty key and value.
bool TMemIniFile::TLine::IsBlank() const { return !IsKeyLine && Trim(Key).empty(); }

// Within the first section of the name, the first matching key line wins; later duplicates of the
// key are ignored.
const TMemIniFile::TLine* TMemIniFile::FindKey(const std::u16string& section, const std::u16string& key) const {
  for (const TSection& candidate : FSections) {
    if (AsciiSameText(candidate.Name, section)) {
      for (const TLine& line : candidate.Lines) {
        if (line.IsKeyLine && AsciiSameText(line.Key, key)) {
          return &line;
        }
      }
      return nullptr;  // only the first of duplicate sections counts
    }
  }
  return nullptr;
}

bool TMemIniFile::ValueExists(const std::u16string& section, const std::u16string& key) const {
  return FindKey(section, key) != nullptr;
}

std::u16string TMemIniFile::ReadString(const std::u16string& section, const std::u16string& key,
                                       const std::u16string& defaultValue) const {
  const TLine* line = FindKey(section, key);
  return line != nullptr ? line->Value : defaultValue;
}

std::int32_t TMemIniFile::ReadInteger(const std::u16string& section, const std::u16string& key,
                                      std::int32_t defaultValue) const {
  // A missing key reads as the empty text, which TryStrToInt refuses, so absence and a malformed
  // value both give the default.
  return TryStrToInt(ReadString(section, key, {})).value_or(defaultValue);
}

bool TMemIniFile::ReadBool(const std::u16string& section, const std::u16string& key, bool defaultValue) const {
  // The default goes in as 1 or 0 so the integer fallback keeps its truth value; "-5" and "0x10"
  // read as true.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// Targets the first section of the name, the same one FindKey reads, so a written value is the one
// read back.
void TMemIniFile::WriteString(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
  TSection* target = nullptr;
  for (TSection& candidate : FSections) {
    if (AsciiSameText(candidate.Name, section)) {
      target = &candidate;
      break;
    }
  }
  if (target == nullptr) {
    FSections.push_back({SingleLine(section), u'[' + SingleLine(section) + u']', {}});
    target = &FSections.back();
  }
  for (TLine& line : target->Lines) {
    if (line.IsKeyLine && AsciiSameText(line.Key, key)) {
      line.Key = SingleLine(key);
      line.Value = SingleLine(value);
      return;
    }
  }
  // Before the blank lines that part the section from the next one.
  auto end = target->Lines.end();
  // Walks back over trailing blank lines: for "a=1", "", "" the new key goes in at index 1, right
  // after "a=1".
  while (end != target->Lines.begin() && std::prev(end)->IsBlank()) {
    --end;
  }
  target->Lines.insert(end, {SingleLine(key), SingleLine(value), true});
}

void TMemIniFile::WriteInteger(const std::u16string& section, const std::u16string& key, std::int32_t value) {
  // std::to_string yields only ASCII digits and a minus sign, so widening each char converts
  // exactly.
  const std::string decimal = std::to_string(value);
  WriteString(section, key, std::u16string(decimal.begin(), decimal.end()));
}

void TMemIniFile::WriteBool(const std::u16string& section, const std::u16string& key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

// Every line ends with a line feed, so a CRLF file is written back with LF; key lines are rebuilt
// as key, "=", value.
std::u16string TMemIniFile::Text() const {
  std::u16string text;
  for (const std::u16string& line : FLinesBeforeFirstSection) {
    text += line + u'\n';
  }
  for (const TSection& section : FSections) {
    text += section.Line + u'\n';
    for (const TLine& line : section.Lines) {
      text += line.IsKeyLine ? line.Key + u'=' + line.Value + u'\n' : line.Key + u'\n';
    }
    if (section.Lines.empty() || !section.Lines.back().IsBlank()) {
      text += u'\n';  // every section ends with an empty line
    }
  }
  return text;
}

std::string TMemIniFile::Image() const { return EncodeFileText(Text()); }

void TMemIniFile::UpdateFile() const {
  const std::u16string text = Text();
  if (text.size() > MaximumTextLength) {
    RaiseFileError(u"Cannot write", FFileName, EFBIG);  // the next read would refuse it
  }
  WriteFileAtomically(FFileName, EncodeFileText(text));
}

std::u16string ReadStringOrAddDefault(TMemIniFile& ini, const std::u16string& section, const std::u16string& key,
                                      const std::u16string& defaultValue) {
  if (!ini.ValueExists(section, key)) {
    ini.WriteString(section, key, defaultValue);
  }
  return ini.ReadString(section, key, defaultValue);
}

std::int32_t ReadIntegerOrAddDefault(TMemIniFile& ini, const std::u16string& section, const std::u16string& key,
                                     std::int32_t defaultValue) {
  // A present key whose value is no integer stays as it is, and the default is returned without
  // being written.
  if (!ini.ValueExists(section, key)) {
    ini.WriteInteger(section, key, defaultValue);
  }
  return ini.ReadInteger(section, key, defaultValue);
}

bool ReadBoolOrAddDefault(TMemIniFile& ini, const std::u16string& section, const std::u16string& key,
                          bool defaultValue) {
  if (!ini.ValueExists(section, key)) {
    ini.WriteBool(section, key, defaultValue);
  }
  return ini.ReadBool(section, key, defaultValue);
}
