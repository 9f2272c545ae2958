#include "platform/SaveTemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/FileUtils.h"

namespace {

// mkstemp fills in exactly the last six characters of its template, which must be these X.
constexpr std::string_view UniquePart = "XXXXXX";

// The characters with which mkstemp replaces the X.
bool IsUniqueCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Whether mkstemp can have made the name from the template's name: the fixed part as it stands,
// then one of its characters for each X.
bool IsMadeFrom(std::string_view entryName, std::string_view templateName) {
  const std::size_t fixedLength = templateName.size() - UniquePart.size();
  return entryName.size() == templateName.size() &&
         entryName.substr(0, fixedLength) == templateName.substr(0, fixedLength) &&
         std::all_of(entryName.begin() + static_cast<std::ptrdiff_t>(fixedLength), entryName.end(), IsUniqueCharacter);
}

std::chrono::system_clock::time_point LastWritten(const struct stat& status) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

}  // namespace

std::string SaveTemporaryTemplate(const std::string& target) {
  const std::size_t nameStart = target.rfind('/') + 1;  // 0 without a folder
  return target.substr(0, nameStart) + "." + target.substr(nameStart) + "." + std::string(UniquePart);
}

void RemoveStaleSaveTemporaries(const std::u16string& fileName, std::chrono::seconds minimumAge) noexcept {
  try {
    // Where and under which names the saves of the file make them.
    const std::string templatePath = SaveTemporaryTemplate(ResolveSymbolicLinks(fileName));
    const std::size_t nameStart = templatePath.rfind('/') + 1;
    const std::string folderPath = nameStart == 0 ? std::string(".") : templatePath.substr(0, nameStart);
    const std::string_view templateName = std::string_view(templatePath).substr(nameStart);
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(folderPath.c_str()), ::closedir);
    if (!folder) {
      return;
    }
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(folder.get())) {
      struct stat status {};
      if (IsMadeFrom(entry->d_name, templateName) &&
          ::fstatat(::dirfd(folder.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && now - LastWritten(status) >= minimumAge) {
        ::unlinkat(::dirfd(folder.get()), entry->d_name, 0);
      }
    }
  } catch (...) {
    // A link that cannot be read, or no memory: the files stay for a later start.
  }
}
