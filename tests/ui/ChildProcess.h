#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A program that a test starts as a child process: the client, a display server, a tool. It is
// ended (SIGTERM, SIGKILL if that does not help) at the latest when the object goes.
class TChildProcess {
public:
  // arguments[0] names the program, found through PATH when it holds no "/". The child gets this
  // process's environment with `variables` ("NAME=value") in place of their namesakes.
  TChildProcess(std::vector<std::string> arguments, const std::vector<std::string>& variables);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const noexcept { return FPid > 0; }
  void Signal(int signalNumber) const;
  bool Ended();
  // Whether a program that this process started, whose command line holds the text, still runs.
  bool RunsProgram(const std::string& commandLinePart) const;
  // The wait status once the process has ended; nothing when it has not ended by the deadline.
  std::optional<int> WaitForEnd(std::chrono::milliseconds deadline = std::chrono::seconds(10));

private:
  pid_t FPid = -1;
  std::optional<int> FStatus;
};
