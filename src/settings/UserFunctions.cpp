#include "settings/UserFunctions.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/TextConversion.h"

// The password database knows the effective user; USER and LOGNAME serve when it does not
// (a container without an entry for the user).
std::u16string GetUserName() {
  long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return Utf8ToUtf16(found->pw_name);
  }
  for (const char* variable : {"USER", "LOGNAME"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      return Utf8ToUtf16(value);
    }
  }
  return {};
}

// gethostname needs room for the terminating zero too: a name of HOST_NAME_MAX bytes fails
// with a shorter buffer.
std::u16string GetComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name) != 0) {
    return {};
  }
  return Utf8ToUtf16(name);
}
