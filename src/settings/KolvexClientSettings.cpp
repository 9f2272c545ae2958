/*
 * Reads and writes the client's settings in one ini file under GetKolvexIniPath, in two groups:
 * the global and the per-user details. The instance is created on the first GKolvexClientSettings
 * call. Its constructor removes stale temporary copies and then reads both groups, each read
 * writing defaults back for missing keys through EditIniFile. The tag password is stored as Crypt,
 * then Windows-1252, then Base64. SetUserDetails refuses a password that this chain cannot bring
 * back unchanged.
 */
#include "settings/KolvexClientSettings.h"

#include <memory>

#include "platform/Base64.h"
#include "platform/FileUtils.h"
#include "platform/IniFile.h"
#include "platform/SaveTemporaryFiles.h"
#include "platform/TextConversion.h"
#include "platform/Windows1252.h"
#include "settings/KolvexUtils.h"

namespace {

constexpr char16_t SectionConnection[] = u"connection";
constexpr char16_t SectionGeneral[] = u"general";
constexpr char16_t KeyServerAddress[] = u"server address";
constexpr char16_t KeyAllowDetailsStorage[] = u"allow user to store tag details";
constexpr char16_t KeyDetailsPopupTimeout[] = u"details popup timeout (ms)";
constexpr char16_t KeyLanguage[] = u"language";
constexpr char16_t KeyKeepUserDetails[] = u"keep user details";
constexpr char16_t KeyTagData[] = u"tag data";
constexpr char16_t KeyTagPassword[] = u"tag password";

constexpr char16_t DefaultServerAddress[] = u"127.0.0.1";
constexpr std::int32_t DefaultDetailsPopupTimeout = 3000;

std::unique_ptr<TKolvexClientSettings> GKolvexClientSettingsInstance;

}  // namespace

std::u16string EncodeTagPassword(const std::u16string& password) {
  // Crypt works on UTF-16 before the 8-bit conversion, so whatever it outputs must fit
  // Windows-1252 to survive.
  const std::string eightBit = Utf16ToWindows1252(Crypt(password));
  return Utf8ToUtf16(Base64Encode(TIdBytes(eightBit.begin(), eightBit.end())));
}

std::u16string DecodeTagPassword(const std::u16string& stored) {
  // Undoes EncodeTagPassword step by step in reverse order.
  const TIdBytes bytes = Base64Decode(Utf16ToUtf8(stored));
  return Crypt(Windows1252ToUtf16(std::string(bytes.begin(), bytes.end())));
}

bool IsTagPasswordStorable(const std::u16string& password) {
  // A lossy step anywhere in the chain makes this false. For example, Utf16ToWindows1252 writes
  // "?" for a character it lacks.
  return DecodeTagPassword(EncodeTagPassword(password)) == password;
}

TKolvexClientSettings::TKolvexClientSettings() {
  // A run killed in the middle of a save leaves its temporary copy of the file behind, tag
  // password and all.
  RemoveStaleSaveTemporaries(GetGlobalIniFileName());
  // Global before user; each read opens the same file on its own.
  ReadGlobalSettings();
  ReadUserSettings();
}

std::u16string TKolvexClientSettings::GetGlobalIniFileName() const {
  return IncludeTrailingPathDelimiter(GetKolvexIniPath()) + u"kolvexclient.ini";
}

// Both groups live in the one file.
std::u16string TKolvexClientSettings::GetUserIniFileName() const { return GetGlobalIniFileName(); }

void TKolvexClientSettings::ReadGlobalSettings() {
  const std::u16string fileName = GetGlobalIniFileName();
  ForceDirectories(ExtractFilePath(fileName));  // a missing folder shows when the file is written back
  EditIniFile(fileName, [this](TMemIniFile& ini) {
    FServerAddress = ReadStringOrAddDefault(ini, SectionConnection, KeyServerAddress, DefaultServerAddress);
    FAllowDetailsStorage = ReadBoolOrAddDefault(ini, SectionGeneral, KeyAllowDetailsStorage, false);
    FDetailsPopupTimeout = ReadIntegerOrAddDefault(ini, SectionGeneral, KeyDetailsPopupTimeout, DefaultDetailsPopupTimeout);
    // The default here is whatever FLanguage holds before the read.
    FLanguage = ReadStringOrAddDefault(ini, SectionGeneral, KeyLanguage, FLanguage);
  });
}

void TKolvexClientSettings::ReadUserSettings() {
  const std::u16string fileName = GetUserIniFileName();
  ForceDirectories(ExtractFilePath(fileName));
  EditIniFile(fileName, [this](TMemIniFile& ini) {
    FKeepUserDetails = ReadBoolOrAddDefault(ini, SectionGeneral, KeyKeepUserDetails, false);
    FTagData = ReadStringOrAddDefault(ini, SectionGeneral, KeyTagData, u"");
    // The default is given in encoded form, so a missing key takes the same decoding path as a
    // written one.
    FTagPassword = DecodeTagPassword(ReadStringOrAddDefault(ini, SectionGeneral, KeyTagPassword, EncodeTagPassword(u"")));
  });
}

void TKolvexClientSettings::WriteUserSettings() {
  const std::u16string fileName = GetUserIniFileName();
  // Unlike the reads, a write is skipped when the folder cannot be made.
  if (!ForceDirectories(ExtractFilePath(fileName))) {
    return;
  }
  EditIniFile(fileName, [this](TMemIniFile& ini) {
    ini.WriteBool(SectionGeneral, KeyKeepUserDetails, FKeepUserDetails);
    ini.WriteString(SectionGeneral, KeyTagData, FTagData);
    ini.WriteString(SectionGeneral, KeyTagPassword, EncodeTagPassword(FTagPassword));
  });
}

void TKolvexClientSettings::WriteGlobalSettings() {
  const std::u16string fileName = GetGlobalIniFileName();
  if (!ForceDirectories(ExtractFilePath(fileName))) {
    return;
  }
  EditIniFile(fileName, [this](TMemIniFile& ini) {
    ini.WriteString(SectionConnection, KeyServerAddress, FServerAddress);
    ini.WriteBool(SectionGeneral, KeyAllowDetailsStorage, FAllowDetailsStorage);
    ini.WriteInteger(SectionGeneral, KeyDetailsPopupTimeout, FDetailsPopupTimeout);
    ini.WriteString(SectionGeneral, KeyLanguage, FLanguage);
  });
}

bool TKolvexClientSettings::SetUserDetails(bool keepUserDetails, const std::u16string& tagData,
                                           const std::u16string& tagPassword) {
  // keepUserDetails true with an unstorable password gives refused true. Then nothing is kept,
  // both texts are cleared, and the result is false.
  const bool refused = keepUserDetails && !IsTagPasswordStorable(tagPassword);
  keepUserDetails = keepUserDetails && !refused;
  FKeepUserDetails = keepUserDetails;
  // Without keeping, tag data and password are emptied in memory, so the next write stores them
  // empty.
  FTagData = keepUserDetails ? tagData : std::u16string();
  FTagPassword = keepUserDetails ? tagPassword : std::u16string();
  return !refused;
}

void TKolvexClientSettings::SaveSettings() {
  // Two separate edits of the one file, user keys first.
  WriteUserSettings();
  WriteGlobalSettings();
}

void TKolvexClientSettings::SaveUserSettings() { WriteUserSettings(); }

TKolvexClientSettings& GKolvexClientSettings() {
  // Once FreeKolvexClientSettings has reset the instance, the next call builds a new one and reads
  // the file again.
  if (!GKolvexClientSettingsInstance) {
    GKolvexClientSettingsInstance = std::make_unique<TKolvexClientSettings>();
  }
  return *GKolvexClientSettingsInstance;
}

void FreeKolvexClientSettings() { GKolvexClientSettingsInstance.reset(); }
