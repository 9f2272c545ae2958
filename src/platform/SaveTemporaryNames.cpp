#include "platform/SaveTemporaryNames.h"

#include <algorithm>

namespace {

// mkstemp fills in exactly the last six characters of its template, which must be these X.
constexpr std::string_view UniquePart = "XXXXXX";

// The characters with which mkstemp replaces the X.
bool IsUniqueCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string SaveTemporaryTemplate(const std::string& target) {
  const std::size_t nameStart = target.rfind('/') + 1;  // 0 without a folder
  return target.substr(0, nameStart) + "." + target.substr(nameStart) + "." + std::string(UniquePart);
}

bool IsSaveTemporaryName(std::string_view name, std::string_view templateName) {
  const std::size_t fixedLength = templateName.size() - UniquePart.size();
  return name.size() == templateName.size() && name.substr(0, fixedLength) == templateName.substr(0, fixedLength) &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(fixedLength), name.end(), IsUniqueCharacter);
}
