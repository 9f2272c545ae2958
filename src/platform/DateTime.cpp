/*
 * Renders a time through a format string. The tokens yyyy, mm, dd, hh, nn, ss and zzz become
 * local-time numbers as wide as the token, and every other character is copied.
 */
#include "platform/DateTime.h"

#include <ctime>

namespace {

// Writes the last `digits` decimal digits, padded with zeros: 2024 with 2 digits gives "24", and 5
// gives "05".
void AppendNumber(std::u16string& out, long value, int digits) {
  std::u16string text;
  for (int i = 0; i < digits; ++i, value /= 10) {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
  }
  out += text;
}

}  // namespace

std::u16string FormatDateTime(std::u16string_view format, TDateTime time) {
  const auto sinceEpoch = time.time_since_epoch();
  // Flooring keeps the millisecond part within 0..999 before the epoch: -1.5 s gives -2 s and 500
  // ms.
  auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const long milliseconds = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count());
  const std::time_t clockSeconds = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  ::localtime_r(&clockSeconds, &local);

  struct TField {
    std::u16string_view token;
    long value;
  };
  const TField fields[] = {{u"yyyy", local.tm_year + 1900L}, {u"mm", local.tm_mon + 1L}, {u"dd", local.tm_mday},
                           {u"hh", local.tm_hour},           {u"nn", local.tm_min},      {u"ss", local.tm_sec},
                           {u"zzz", milliseconds}};
  std::u16string out;
  std::size_t i = 0;
  while (i < format.size()) {
    bool matched = false;
    // At each position the tokens are tried in table order, so "mmm" gives the month and then a
    // literal "m".
    for (const TField& field : fields) {
      if (format.substr(i, field.token.size()) == field.token) {
        AppendNumber(out, field.value, static_cast<int>(field.token.size()));
        i += field.token.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
      out.push_back(format[i++]);
    }
  }
  return out;
}
