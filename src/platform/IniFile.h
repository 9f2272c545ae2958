#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An INI file held in memory: created for a file name it loads the whole file (a missing file
// gives an empty image); UpdateFile writes the whole image back, unless the file holds it already.
//
// The file is UTF-8 with a byte-order mark and line feeds when written, and is read as UTF-8
// with or without the mark (a file with a UTF-16 mark is read too). Without the mark, a line
// that is no valid UTF-8 reads whole as Windows-1252; with it, each byte sequence that is no
// UTF-8 reads as U+FFFD. Section names and keys match without regard to ASCII letter case. A
// key line splits at its first "=", and blanks around key and value are not part of them. The
// layout stays: section lines as they are spelled, comment lines (";" or "#" first), other lines
// the program does not know and empty lines stay where they are; a section that does not end
// with an empty line is written followed by one.
class TMemIniFile {
public:
  // The bound of a file's text, read or written, in UTF-16 code units (what a file of 1 MiB in a
  // one-byte encoding holds): far beyond any settings file, and small enough that loading one
  // never strains the memory. Reads and writes share it, so that every file the client writes is
  // one it reads again.
  static constexpr std::size_t MaximumTextLength = 1024 * 1024;
  // The most bytes such a text takes as the client writes it: three per code unit in UTF-8 and
  // the mark. A larger file is refused before it is read whole.
  static constexpr std::size_t MaximumFileSize = 3 * MaximumTextLength + 3;

  // Raises an EKolvexException naming the file when it exists but cannot be read: a folder, a
  // named pipe, a device or a file whose text is longer than MaximumTextLength.
  explicit TMemIniFile(std::u16string fileName);

  const std::u16string& FileName() const noexcept { return FFileName; }

  bool ValueExists(const std::u16string& section, const std::u16string& key) const;

  std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue) const;
  // Decimal, or hexadecimal behind "$", "x" or "0x", with an optional sign; anything else,
  // a number outside the signed 32-bit range included, gives the default.
  std::int32_t ReadInteger(const std::u16string& section, const std::u16string& key, std::int32_t defaultValue) const;
  // An integer other than 0 is true; a value that is no integer gives the default.
  bool ReadBool(const std::u16string& section, const std::u16string& key, bool defaultValue) const;

  // A key already present keeps its place and takes the key's spelling given here; a new key
  // goes to the end of its section (before the empty lines that end it), a new section to the
  // end of the file.
  void WriteString(const std::u16string& section, const std::u16string& key, const std::u16string& value);
  void WriteInteger(const std::u16string& section, const std::u16string& key, std::int32_t value);
  void WriteBool(const std::u16string& section, const std::u16string& key, bool value);

  // The whole image as the file holds it after UpdateFile.
  std::string Image() const;
  // Writes the whole image to the file, owner-only and through a temporary file (the file may
  // hold the stored tag password); a file that holds the image already is only made owner-only,
  // so that a save that changes nothing never fails. Raises an EKolvexException naming the file
  // on failure, and leaves the file as it was when the image's text is longer than
  // MaximumTextLength.
  void UpdateFile() const;

private:
  struct TLine {
    std::u16string Key;  // the whole line as it stands when it is no key line
    std::u16string Value;
    bool IsKeyLine = false;
    bool IsBlank() const;
  };
  struct TSection {
    std::u16string Name;
    std::u16string Line;  // as the file spells it, "[ General ]" for the name "General"
    std::vector<TLine> Lines;
  };

  void Load(const std::u16string& text);
  std::u16string Text() const;
  const TLine* FindKey(const std::u16string& section, const std::u16string& key) const;

  std::u16string FFileName;
  std::vector<std::u16string> FLinesBeforeFirstSection;
  std::vector<TSection> FSections;
};

// Read a key, after writing its default into the image when the key is missing.
std::u16string ReadStringOrAddDefault(TMemIniFile& ini, const std::u16string& section, const std::u16string& key,
                                      const std::u16string& defaultValue);
std::int32_t ReadIntegerOrAddDefault(TMemIniFile& ini, const std::u16string& section, const std::u16string& key,
                                     std::int32_t defaultValue);
bool ReadBoolOrAddDefault(TMemIniFile& ini, const std::u16string& section, const std::u16string& key,
                          bool defaultValue);

// Parses a signed 32-bit integer in the forms TMemIniFile::ReadInteger accepts.
std::optional<std::int32_t> TryStrToInt(const std::u16string& text);

// Opens the INI image of a file, lets `edit` work on it and writes the image back, also when
// `edit` fails (the failure of the edit is then passed on, unless the write-back fails too).
template <class TEdit>
void EditIniFile(const std::u16string& fileName, TEdit&& edit) {
  TMemIniFile ini(fileName);
  try {
    edit(ini);
  } catch (...) {
    ini.UpdateFile();
    throw;
  }
  ini.UpdateFile();
}
