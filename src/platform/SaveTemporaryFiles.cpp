/*
 * Removes the temporary files that interrupted saves left beside a file. SaveTemporaryTemplate
 * applied to the resolved path gives the folder and name pattern. Each folder entry is tested with
 * IsSaveTemporaryName before it is looked at with fstatat.
 */
#include "platform/SaveTemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "platform/FileUtils.h"
#include "platform/SaveTemporaryNames.h"

namespace {

std::chrono::system_clock::time_point LastWritten(const struct stat& status) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

}  // namespace

void RemoveStaleSaveTemporaries(const std::u16string& fileName, std::chrono::seconds minimumAge) noexcept {
  try {
    // Where and under which names the saves of the file make them.
    const std::string templatePath = SaveTemporaryTemplate(ResolveSymbolicLinks(fileName));
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, which selects the current folder.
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
      // The name test runs first, so other entries are never looked at. A write time in the future
      // makes the age negative, below any minimum, and a failed unlinkat leaves the file.
      if (IsSaveTemporaryName(entry->d_name, templateName) &&
          ::fstatat(::dirfd(folder.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && now - LastWritten(status) >= minimumAge) {
        ::unlinkat(::dirfd(folder.get()), entry->d_name, 0);
      }
    }
  } catch (...) {
    // A link that cannot be read, or no memory: the files stay for a later start.
  }
}
