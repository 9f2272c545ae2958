#pragma once

#include <QString>

#include <string>
#include <string_view>

// Texts cross into Qt as they are: both sides hold UTF-16.
inline QString ToQString(std::u16string_view text) {
  return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

inline std::u16string FromQString(const QString& text) {
  return text.toStdU16String();
}
