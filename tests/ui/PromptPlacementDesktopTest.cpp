// Where the real client's window opens on displays of several monitors and of a large scale.
#include <gtest/gtest.h>

#include "PromptDesktopFixture.h"
#include "ui/MainForm.h"

namespace {

TEST_F(PromptOnADesktop, OpensInTheLowerRightCornerOfThePrimaryMonitor) {
  // The primary monitor on the right of another one; the desktop spans both.
  const TDesktop desktop(TDesktop::TWindowManager::None,
                         TScreenLayout{3200, 1080, {{1280, 0, 1920, 1080}, {0, 0, 1280, 1024}}});
  ASSERT_TRUE(desktop.Ready()) << "no display with two monitors: run scripts/install-deps";
  const std::unique_ptr<TChildProcess> client = StartLinkedClient(desktop);
  ASSERT_TRUE(client);
  ASSERT_TRUE(Ask(desktop, 1));
  EXPECT_EQ(desktop.WindowGeometry(PromptWindow), QRect(2885, 662, TfrmMain::FormWidth, TfrmMain::FormHeight));
}

// At a scale of 2 a screen of 1366 x 768 has 683 x 384 logical pixels, less than the window
// and the margin below it.
TEST_F(PromptOnADesktop, OnAScreenTooSmallForItAtItsScaleTheWholePromptShows) {
  const TDesktop desktop(TDesktop::TWindowManager::None, TScreenLayout{1366, 768, {}});
  ASSERT_TRUE(desktop.Ready());
  const std::unique_ptr<TChildProcess> client = StartLinkedClient(desktop, {"QT_SCALE_FACTOR=2"});
  ASSERT_TRUE(client);
  ASSERT_TRUE(Ask(desktop, 1));
  const std::optional<QRect> window = desktop.WindowGeometry(PromptWindow);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->size(), QSize(2 * TfrmMain::FormWidth, 2 * TfrmMain::FormHeight));
  EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(*window)) << "the window is at " << window->x() << "," << window->y();
}

}  // namespace
