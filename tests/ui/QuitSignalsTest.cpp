/*
 * Checks that TQuitSignals turns each of SIGTERM, SIGINT and SIGHUP into calls of its callback,
 * seen through event processing, and puts the earlier handler back.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "UiTestSupport.h"
#include "ui/QuitSignals.h"

TEST(QuitSignals, EachSignalAsksTheUserInterfaceThreadToQuit) {
  TestApplication();
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before {};
    sigaction(signalNumber, nullptr, &before);
    {
      int quits = 0;
      const TQuitSignals quitSignals([&quits] { ++quits; });
      std::raise(signalNumber);
      EXPECT_TRUE(ProcessEventsUntil([&] { return quits > 0; })) << "signal " << signalNumber;
      // Signals that come close together are not lost: another request follows.
      std::raise(signalNumber);
      std::raise(signalNumber);
      EXPECT_TRUE(ProcessEventsUntil([&] { return quits > 1; }));
    }
    // The inner block has ended quitSignals, so the handler read now must equal the one read
    // before it was made.
    struct sigaction after {};
    sigaction(signalNumber, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the previous handler is back";
  }
}
