#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "logging/KolvexLog.h"
#include "settings/KolvexClientSettings.h"

// A fresh temporary folder as HOME for the lifetime of the object; the previous HOME comes back
// afterwards. Before the folder is removed, the single settings object and the log manager are
// freed, so that nothing made during the test keeps writing into the folder.
class TTemporaryHome {
public:
  TTemporaryHome() {
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/kolvex-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary HOME");
    }
    FPath = pattern;
    if (const char* home = std::getenv("HOME")) {
      FHadHome = true;
      FPreviousHome = home;
    }
    ::setenv("HOME", FPath.c_str(), 1);
  }

  ~TTemporaryHome() {
    FreeLogManager();
    FreeKolvexClientSettings();
    if (FHadHome) {
      ::setenv("HOME", FPreviousHome.c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }

  TTemporaryHome(const TTemporaryHome&) = delete;
  TTemporaryHome& operator=(const TTemporaryHome&) = delete;

  // The folder, without a trailing "/".
  const std::string& Path() const noexcept { return FPath; }

private:
  std::string FPath;
  std::string FPreviousHome;
  bool FHadHome = false;
};

// Whole-file helpers for tests; ReadTestFile gives "" for a missing file.
inline std::string ReadTestFile(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void WriteTestFile(const std::string& fileName, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(fileName).parent_path());
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  file << content;
  if (!file.flush()) {
    throw std::runtime_error("cannot write " + fileName);
  }
}
