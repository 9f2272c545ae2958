#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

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
