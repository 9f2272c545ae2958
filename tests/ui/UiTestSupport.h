#pragma once

#include <QApplication>

#include <chrono>
#include <thread>

// The one QApplication of the test run, created on first use and closed after the last test.
// Window tests run on Qt's offscreen platform unless the environment chooses another.
QApplication& TestApplication();

// Processes events until `done` holds or 10 s have passed; returns whether it holds.
template <typename Condition>
bool ProcessEventsUntil(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}
