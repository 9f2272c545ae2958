#pragma once

#include <cstdint>
#include <string>

class TMemIniFile;

// The client's seven settings, kept in "kolvexclient.ini" in the settings folder. Creating the
// object removes the stale temporary files of interrupted saves (SaveTemporaryFiles.h), reads
// the file and writes every missing key with its default. The setters change memory only;
// whoever changes a value calls SaveSettings right after. Nothing is saved at the end. Used on
// the user-interface thread only.
class TKolvexClientSettings {
public:
  // Raises the INI file's EKolvexException when the file cannot be read or written back.
  TKolvexClientSettings();
  virtual ~TKolvexClientSettings() = default;
  TKolvexClientSettings(const TKolvexClientSettings&) = delete;
  TKolvexClientSettings& operator=(const TKolvexClientSettings&) = delete;

  const std::u16string& ServerAddress() const noexcept { return FServerAddress; }
  bool KeepUserDetails() const noexcept { return FKeepUserDetails; }
  bool AllowDetailsStorage() const noexcept { return FAllowDetailsStorage; }
  std::int32_t DetailsPopupTimeout() const noexcept { return FDetailsPopupTimeout; }
  const std::u16string& TagData() const noexcept { return FTagData; }
  const std::u16string& TagPassword() const noexcept { return FTagPassword; }
  const std::u16string& Language() const noexcept { return FLanguage; }

  void SetServerAddress(const std::u16string& value) { FServerAddress = value; }
  void SetKeepUserDetails(bool value) { FKeepUserDetails = value; }
  void SetAllowDetailsStorage(bool value) { FAllowDetailsStorage = value; }
  void SetDetailsPopupTimeout(std::int32_t value) { FDetailsPopupTimeout = value; }
  void SetTagData(const std::u16string& value) { FTagData = value; }
  void SetTagPassword(const std::u16string& value) { FTagPassword = value; }
  void SetLanguage(const std::u16string& value) { FLanguage = value; }

  // What the prompt's keep box asks for: kept, the tag details are stored; not kept, both are
  // emptied. A password that would not read back exactly from the file is not kept, since the
  // client would later answer with a password the user never typed: the details are then stored
  // as with the box unchecked, and the result is false, for the caller to report.
  [[nodiscard]] bool SetUserDetails(bool keepUserDetails, const std::u16string& tagData,
                                    const std::u16string& tagPassword);

  // Writes the user group, then the global group. When the settings folder cannot be created
  // nothing is written and nothing is reported; any other failure is raised, and a failed user
  // group leaves the global group unwritten.
  void SaveSettings();
  void SaveUserSettings();

private:
  std::u16string GetGlobalIniFileName() const;
  std::u16string GetUserIniFileName() const;
  void ReadGlobalSettings();
  void ReadUserSettings();
  void WriteUserSettings();
  void WriteGlobalSettings();

  std::u16string FServerAddress;
  bool FKeepUserDetails = false;
  bool FAllowDetailsStorage = false;
  std::int32_t FDetailsPopupTimeout = 0;
  std::u16string FTagPassword;
  std::u16string FTagData;
  std::u16string FLanguage;
};

// The single settings object, created (and so read from the file) by the first call. A creation
// that fails raises its failure and leaves no object, so the next call starts over.
TKolvexClientSettings& GKolvexClientSettings();
// Frees the single object without saving; the program end does this, and tests between cases.
void FreeKolvexClientSettings();

// The stored form of the tag password: scrambled, in Windows-1252, as Base64; and back. Reading
// never fails: text that is not valid Base64 decodes to some password.
std::u16string EncodeTagPassword(const std::u16string& password);
std::u16string DecodeTagPassword(const std::u16string& stored);
// True when the password reads back from its stored form exactly as it is.
bool IsTagPasswordStorable(const std::u16string& password);
