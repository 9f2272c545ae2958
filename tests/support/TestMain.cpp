// The entry point of every test executable. The whole run gets a temporary HOME of its own, so
// that a test executable started directly writes nothing into the real home folder (the log of
// a test that logs, for example), just as when CTest starts it.
#include <gtest/gtest.h>

#include <optional>

#include "support/TemporaryHome.h"

namespace {

class TTemporaryHomeEnvironment : public ::testing::Environment {
public:
  void SetUp() override { FHome.emplace(); }
  void TearDown() override { FHome.reset(); }

private:
  std::optional<TTemporaryHome> FHome;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new TTemporaryHomeEnvironment);
  return RUN_ALL_TESTS();
}
