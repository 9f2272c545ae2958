#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "settings/KolvexClientSettings.h"

namespace {

std::optional<QApplication> GApplication;

// Qt must be gone before the program's static objects are: it is closed after the last test.
class TApplicationEnvironment : public ::testing::Environment {
public:
  void TearDown() override { GApplication.reset(); }
};

[[maybe_unused]] ::testing::Environment* const GApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

}  // namespace

QApplication& TestApplication() {
  if (!GApplication) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    GApplication.emplace(argc, argv);
  }
  return *GApplication;
}

TTemporaryHome::TTemporaryHome() {
  const char* previous = std::getenv("HOME");
  FHadHome = previous != nullptr;
  FPreviousHome = FHadHome ? previous : "";
  std::string pattern = (std::filesystem::temp_directory_path() / "kolvex-ui-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary home folder");
  }
  FPath = pattern;
  setenv("HOME", FPath.c_str(), 1);
  FreeKolvexClientSettings();
}

TTemporaryHome::~TTemporaryHome() {
  FreeKolvexClientSettings();
  if (FHadHome) {
    setenv("HOME", FPreviousHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
