#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

// A fresh folder under TMPDIR (or /tmp) for the lifetime of the object, removed with everything
// in it when the object goes.
class TTemporaryFolder {
public:
  explicit TTemporaryFolder(const std::string& prefix) {
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary folder");
    }
    FPath = pattern;
  }

  ~TTemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }

  TTemporaryFolder(const TTemporaryFolder&) = delete;
  TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

  // The folder, without a trailing "/".
  const std::string& Path() const noexcept { return FPath; }

private:
  std::string FPath;
};
