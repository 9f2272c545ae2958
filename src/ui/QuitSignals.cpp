/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call on the user-interface thread. The handler writes
 * one byte into a nonblocking socket pair, and a QSocketNotifier on the other end drains it and
 * calls the quit callback. The destructor restores the saved handlers before it closes the
 * sockets, so no handler writes to a closed descriptor.
 */
#include "ui/QuitSignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> QuitSignalNumbers = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the signal handler, [1] read on the user-interface thread.
int GQuitSocketPair[2] = {-1, -1};
std::array<struct sigaction, QuitSignalNumbers.size()> GPreviousActions{};

void OnQuitSignal(int) {
  // The handler's write may change errno, so restoring it leaves the interrupted code's errno as
  // it was.
  const int savedErrno = errno;
  const char byte = 1;
  // Async-signal-safe; a full socket already holds a pending quit request.
  [[maybe_unused]] const ssize_t written = ::write(GQuitSocketPair[0], &byte, 1);
  errno = savedErrno;
}

void DrainQuitSocket() {
  char buffer[16];
  // Reads until the socket is empty and read fails, so the bytes from several quick signals lead
  // to one quit call.
  while (::read(GQuitSocketPair[1], buffer, sizeof(buffer)) > 0) {
  }
}

}  // namespace

TQuitSignals::TQuitSignals(std::function<void()> quit) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, GQuitSocketPair) != 0) {
    throw std::runtime_error("cannot create the socket pair for the quit signals");
  }
  FNotifier = std::make_unique<QSocketNotifier>(GQuitSocketPair[1], QSocketNotifier::Read);
  QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [quit = std::move(quit)] {
    DrainQuitSocket();
    quit();
  });

  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < QuitSignalNumbers.size(); ++i) {
    ::sigaction(QuitSignalNumbers[i], &action, &GPreviousActions[i]);
  }
}

TQuitSignals::~TQuitSignals() {
  for (std::size_t i = 0; i < QuitSignalNumbers.size(); ++i) {
    ::sigaction(QuitSignalNumbers[i], &GPreviousActions[i], nullptr);
  }
  FNotifier.reset();
  ::close(GQuitSocketPair[0]);
  ::close(GQuitSocketPair[1]);
  GQuitSocketPair[0] = GQuitSocketPair[1] = -1;
}
