/*
 * Finds the first parameter that is "-" followed by the name, in any ASCII case, and hands back
 * whatever follows the name as the value.
 */
#include "platform/CmdLineSwitch.h"

#include "platform/AsciiCase.h"

bool FindCmdLineSwitch(const TCmdLineParams& params, std::u16string_view name, std::u16string& value) {
  value.clear();
  for (const std::u16string& param : params) {
    const std::u16string_view text(param);
    if (text.size() < 1 + name.size() || text.front() != u'-' || !AsciiSameText(text.substr(1, name.size()), name)) {
      continue;
    }
    std::u16string_view rest = text.substr(1 + name.size());
    // Only one colon is dropped, so "-log::x" gives the value ":x".
    if (!rest.empty() && rest.front() == u':') {
      rest.remove_prefix(1);
    }
    value = rest;
    return true;
  }
  return false;
}
