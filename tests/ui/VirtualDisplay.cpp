#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace {

// Reads one line from the descriptor within the deadline; "" when none came.
std::string ReadLine(int descriptor, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd readable{descriptor, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
      return {};
    }
    char buffer[64];
    const ssize_t count = ::read(descriptor, buffer, sizeof(buffer));
    if (count <= 0) {
      return {};
    }
    line.append(buffer, static_cast<std::size_t>(count));
  }
  return line.substr(0, line.find('\n'));
}

}  // namespace

TVirtualDisplay::TVirtualDisplay() {
  // The server picks a free display itself and writes its number into the pipe once it accepts
  // connections, so tests running side by side never race for a display number.
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    return;
  }
  ::fcntl(pipe[1], F_SETFD, 0);
  FServer = std::make_unique<TChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe[1]), "-nolisten", "tcp", "-screen", "0",
                               "1024x768x24"},
      std::vector<std::string>{});
  ::close(pipe[1]);
  const std::string number = FServer->Started() ? ReadLine(pipe[0], std::chrono::seconds(20)) : std::string();
  ::close(pipe[0]);
  if (!number.empty()) {
    FName = ":" + number;
  }
}
