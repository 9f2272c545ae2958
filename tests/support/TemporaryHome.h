#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "TemporaryFolder.h"
#include "logging/KolvexLog.h"
#include "settings/KolvexClientSettings.h"

// A fresh temporary folder as HOME for the lifetime of the object; the previous HOME comes back
// afterwards. Before the folder is removed, the single settings object and the log manager are
// freed, so that nothing made during the test keeps writing into the folder.
class TTemporaryHome {
public:
  TTemporaryHome() {
    if (const char* home = std::getenv("HOME")) {
      FHadHome = true;
      FPreviousHome = home;
    }
    ::setenv("HOME", FFolder.Path().c_str(), 1);
  }

  ~TTemporaryHome() {
    FreeLogManager();
    FreeKolvexClientSettings();
    if (FHadHome) {
      ::setenv("HOME", FPreviousHome.c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

  TTemporaryHome(const TTemporaryHome&) = delete;
  TTemporaryHome& operator=(const TTemporaryHome&) = delete;

  // The folder, without a trailing "/".
  const std::string& Path() const noexcept { return FFolder.Path(); }

private:
  TTemporaryFolder FFolder{"kolvex-home"};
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
