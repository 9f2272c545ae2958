#pragma once

#include <string_view>

// Letter case that ignores everything but the ASCII letters, as the client's switches and
// language codes are compared.
constexpr char16_t AsciiLowerCase(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

constexpr bool AsciiSameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLowerCase(a[i]) != AsciiLowerCase(b[i])) {
      return false;
    }
  }
  return true;
}
