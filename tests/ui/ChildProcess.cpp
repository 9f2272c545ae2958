/*
 * Starts a program as a child with posix_spawnp, its standard output sent to /dev/null and its
 * environment merged from this process's own and the given variables, and keeps its process ID
 * and, once reaped, its wait status. Ended polls waitpid without blocking and caches the status,
 * and WaitForEnd repeats that poll until the deadline. Signal and RunsProgram refuse to act once
 * the status is cached, since the ID may then be reused. The destructor sends SIGTERM, waits five
 * seconds, then sends SIGKILL and reaps.
 */
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/WaitUntil.h"

extern char** environ;

namespace {

// The pointers point into `texts`, so that vector must outlive the result and stay unchanged; the
// trailing null ends the list as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Keeps the '=': "HOME=/tmp" gives "HOME="; with no '=', npos + 1 wraps to 0 and the result is
// empty.
std::string NameOf(const std::string& variable) { return variable.substr(0, variable.find('=') + 1); }

}  // namespace

TChildProcess::TChildProcess(std::vector<std::string> arguments, const std::vector<std::string>& variables) {
  std::vector<std::string> environment(variables);
  // The given variables come first; an inherited entry is kept only when none of them has its
  // name, so "HOME=/x" hides this process's HOME.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry(*variable);
    bool replaced = false;
    for (const std::string& own : variables) {
      replaced = replaced || NameOf(own) == NameOf(entry);
    }
    if (!replaced) {
      environment.push_back(entry);
    }
  }
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  // What a child prints on its standard output (the window IDs that xdotool finds, for one) is
  // of no use to the test; its error output stays with the test's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawnp reports failure through its return value; FPid is then set to -1 so that Started
  // is false and the destructor does nothing.
  if (posix_spawnp(&FPid, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    FPid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

TChildProcess::~TChildProcess() {
  if (FPid <= 0 || Ended()) {
    return;
  }
  Signal(SIGTERM);
  // After SIGKILL the blocking waitpid reaps the child, so no zombie is left.
  if (!WaitForEnd(std::chrono::seconds(5))) {
    Signal(SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
}

void TChildProcess::Signal(int signalNumber) const {
  // Once reaped, the process ID may already belong to another process.
  if (FPid > 0 && !FStatus) {
    ::kill(FPid, signalNumber);
  }
}

bool TChildProcess::Ended() {
  int status = 0;
  // A reaped process cannot be waited for again, so the cached status is the only record of its
  // end.
  if (!FStatus && FPid > 0 && ::waitpid(FPid, &status, WNOHANG) == FPid) {
    FStatus = status;
  }
  return FStatus.has_value();
}

std::optional<int> TChildProcess::WaitForEnd(std::chrono::milliseconds deadline) {
  WaitUntil([this] { return Ended(); }, deadline);
  return FStatus;
}

bool TChildProcess::RunsProgram(const std::string& commandLinePart) const {
  if (FPid <= 0 || FStatus) {
    return false;
  }
  const std::string self = std::to_string(FPid);
  // Lists the direct children of the main thread as space-separated IDs; cmdline holds the
  // arguments separated by NUL bytes.
  std::ifstream children("/proc/" + self + "/task/" + self + "/children");
  for (std::string child; children >> child;) {
    std::ostringstream commandLine;
    commandLine << std::ifstream("/proc/" + child + "/cmdline").rdbuf();
    if (commandLine.str().find(commandLinePart) != std::string::npos) {
      return true;
    }
  }
  return false;
}
