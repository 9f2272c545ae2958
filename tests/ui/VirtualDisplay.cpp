#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "support/TemporaryHome.h"

namespace {

constexpr std::chrono::seconds StartDeadline(20);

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

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The dummy video driver's one output, of a screen that can grow to the given size.
std::string DummyServerConfiguration(int width, int height) {
  return "Section \"ServerFlags\"\n"
         "  Option \"AutoAddDevices\" \"false\"\n"
         "  Option \"DontVTSwitch\" \"true\"\n"
         "EndSection\n"
         "Section \"Device\"\n"
         "  Identifier \"dummy\"\n"
         "  Driver \"dummy\"\n"
         "  VideoRam 256000\n"
         "EndSection\n"
         "Section \"Screen\"\n"
         "  Identifier \"screen\"\n"
         "  Device \"dummy\"\n"
         "  DefaultDepth 24\n"
         "  SubSection \"Display\"\n"
         "    Depth 24\n"
         "    Virtual " + std::to_string(width) + " " + std::to_string(height) + "\n"
         "  EndSubSection\n"
         "EndSection\n";
}

}  // namespace

TVirtualDisplay::TVirtualDisplay(const TScreenLayout& layout) {
  if (layout.Monitors.empty()) {
    FName = StartServer(
        {"Xvfb", "-nolisten", "tcp", "-noreset", "-screen", "0", Size(layout.Width, layout.Height) + "x24"});
    return;
  }
  FName = StartServer(DummyServerArguments(layout));
  if (!FName.empty() && !DivideIntoMonitors(layout)) {
    FName.clear();
  }
}

std::string TVirtualDisplay::StartServer(std::vector<std::string> arguments) {
  // The server picks a free display itself and writes its number into the pipe once it accepts
  // connections, so tests running side by side never race for a display number.
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    return {};
  }
  ::fcntl(pipe[1], F_SETFD, 0);
  arguments.insert(arguments.begin() + 1, {"-displayfd", std::to_string(pipe[1])});
  FServer = std::make_unique<TChildProcess>(std::move(arguments), std::vector<std::string>{});
  ::close(pipe[1]);
  const std::string number = FServer->Started() ? ReadLine(pipe[0], StartDeadline) : std::string();
  ::close(pipe[0]);
  return number.empty() ? std::string() : ":" + number;
}

std::vector<std::string> TVirtualDisplay::DummyServerArguments(const TScreenLayout& layout) const {
  const std::string configuration = FFolder.Path() + "/xorg.conf";
  WriteTestFile(configuration, DummyServerConfiguration(layout.Width, layout.Height));
  // An empty folder in place of the system's configuration snippets, so that only this file counts.
  std::filesystem::create_directories(FFolder.Path() + "/xorg.conf.d");
  return {"Xorg",        "-config",    configuration,  "-configdir", FFolder.Path() + "/xorg.conf.d",
          "-logfile",    FFolder.Path() + "/xorg.log", "-nolisten", "tcp", "-noreset",
          "-novtswitch", "-sharevts"};
}

// The output's own monitor goes, the screen takes the layout's size, and each monitor is made
// a part of it.
bool TVirtualDisplay::DivideIntoMonitors(const TScreenLayout& layout) const {
  std::vector<std::vector<std::string>> commands{{"xrandr", "--output", "DUMMY0", "--off"},
                                                 {"xrandr", "--fb", Size(layout.Width, layout.Height)}};
  for (std::size_t index = 0; index < layout.Monitors.size(); ++index) {
    const TScreenArea& monitor = layout.Monitors[index];
    // Sizes in millimetres, as at 96 dots per inch; a "*" before the name makes the primary one.
    const std::string geometry = std::to_string(monitor.Width) + "/" + std::to_string(monitor.Width * 254 / 960) + "x" +
                                 std::to_string(monitor.Height) + "/" + std::to_string(monitor.Height * 254 / 960) +
                                 "+" + std::to_string(monitor.Left) + "+" + std::to_string(monitor.Top);
    commands.push_back({"xrandr", "--setmonitor", (index == 0 ? "*monitor" : "monitor") + std::to_string(index),
                        geometry, "none"});
  }
  for (std::vector<std::string>& command : commands) {
    TChildProcess program(std::move(command), {"DISPLAY=" + FName});
    const std::optional<int> status = program.WaitForEnd(StartDeadline);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      return false;
    }
  }
  return true;
}
