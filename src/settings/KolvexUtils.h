#pragma once

#include <cstdint>
#include <string>

// Facts about the client's surroundings and small text jobs. Nothing is cached: every call
// reads its source (the environment, the command line, the file system) anew.

// The data folder: HOME with a trailing "/", then "kolvex/". An unset or empty HOME gives
// "/kolvex/". None of the folder functions creates or checks a folder.
std::u16string GetKolvexDataPath();
// The settings folder: data folder + "ini/".
std::u16string GetKolvexIniPath();
// The default log folder: data folder + "log/".
std::u16string GetKolvexLogPath();

// The executable's file name from command-line argument 0, without folder and extension.
std::u16string GetApplicationName();
// The application's version, the same for every file name given.
std::u16string GetFileVersionString(const std::u16string& fileName);
std::u16string GetApplicationVersionString();

// The size in bytes of a file (or any other entry), 0 when there is none.
std::int64_t GetFileSize(const std::u16string& fileName);

// Exactly `length` code units: the text cut to the length, or padded with `fill` on the
// right (or on the left when `padLeft` is set).
std::u16string PadStringWithChar(const std::u16string& text, char16_t fill, std::uint8_t length, bool padLeft);
// Space-padded on the right, or cut, to exactly `length` code units.
std::u16string PadString(const std::u16string& text, std::uint8_t length);
// enclosing + text + enclosing.
std::u16string EncapString(const std::u16string& text, const std::u16string& enclosing);

// The reversible scrambler of the stored tag password: each code unit becomes its low byte
// XOR 0x9E, so applying it twice restores every text whose code units lie in 0 to 255.
std::u16string Crypt(const std::u16string& text);
