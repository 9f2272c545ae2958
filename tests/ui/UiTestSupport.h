#pragma once

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

// The one QApplication of the test run, created on first use. Window tests run on Qt's
// offscreen platform unless the environment chooses another.
QApplication& TestApplication();

// Points HOME at a fresh temporary folder while it lives, so that the settings object (freed on
// both ends) starts from a first run.
class TTemporaryHome {
public:
  TTemporaryHome();
  ~TTemporaryHome();
  TTemporaryHome(const TTemporaryHome&) = delete;
  TTemporaryHome& operator=(const TTemporaryHome&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path SettingsFile() const { return FPath / "kolvex" / "ini" / "kolvexclient.ini"; }

private:
  std::filesystem::path FPath;
  std::string FPreviousHome;
  bool FHadHome;
};

std::string ReadWholeFile(const std::filesystem::path& path);

// Processes events until `done` holds or 10 s have passed; returns whether it holds.
template <typename Condition>
bool ProcessEventsUntil(Condition done) {
  for (int pass = 0; pass < 1000 && !done(); ++pass) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}
