// The command line is the user's: any parameters, split at NUL bytes of the input, are searched
// for every switch the client knows. A found value is always a tail of the matching parameter.
#include <cstdint>
#include <string>

#include "platform/CmdLineSwitch.h"
#include "platform/TextConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TCmdLineParams params;
  std::string parameter;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      params.push_back(Utf8ToUtf16(parameter));
      parameter.clear();
    } else {
      parameter.push_back(static_cast<char>(data[i]));
    }
  }
  for (const char16_t* name : {u"?", u"help", u"language", u"allowdetailsstorage", u"server"}) {
    std::u16string value;
    if (FindCmdLineSwitch(params, name, value)) {
      bool isTail = false;
      for (const std::u16string& candidate : params) {
        isTail = isTail || (candidate.size() >= value.size() &&
                            candidate.compare(candidate.size() - value.size(), value.size(), value) == 0);
      }
      if (!isTail) {
        __builtin_trap();
      }
    } else if (!value.empty()) {
      __builtin_trap();  // no match leaves no value behind
    }
  }
  return 0;
}
