#include "Desktop.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "support/TemporaryHome.h"
#include "support/WaitUntil.h"

namespace {

constexpr std::chrono::seconds ProgramDeadline(20);

// Each check of the display starts a program that talks to the display server, which must keep
// time for the programs under test: checks come every 50 ms, not as fast as they can.
constexpr std::chrono::milliseconds CheckInterval(50);

bool Poll(const std::function<bool()>& condition) { return WaitUntil(condition, ProgramDeadline, CheckInterval); }

}  // namespace

TDesktop::TDesktop(TWindowManager windowManager, const TScreenLayout& layout) : FDisplay(layout) {
  FReady = !FDisplay.Name().empty() && StartWindowManager(windowManager);
}

// Whether the window manager, if one was asked for, has taken the display over.
bool TDesktop::StartWindowManager(TWindowManager windowManager) {
  if (windowManager == TWindowManager::None) {
    return true;
  }
  const std::vector<std::string> command = WindowManagerCommand(windowManager);
  FWindowManager = Start(command, {"HOME=" + FWindowManagerHome.Path()});
  // A window manager announces itself on the root window once it has taken over the display;
  // from then on it manages every window that is mapped.
  const auto tookOver = [this] { return Run({"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"}); };
  const bool ready =
      FWindowManager->Started() && Poll([&] { return FWindowManager->Ended() || tookOver(); }) && !FWindowManager->Ended();
  if (!ready) {
    std::fprintf(stderr, "desktop: %s %s on %s\n", command[0].c_str(),
                 FWindowManager->Ended() ? "ended" : "did not take over", FDisplay.Name().c_str());
  }
  return ready;
}

std::vector<std::string> TDesktop::WindowManagerCommand(TWindowManager windowManager) const {
  switch (windowManager) {
    case TWindowManager::Openbox:
      return {"openbox", "--sm-disable"};
    case TWindowManager::Fluxbox:
      // Its default style sets a wallpaper through a helper that, failing on a virtual display,
      // opens a message window: one more window, which would take the keyboard.
      WriteTestFile(FWindowManagerHome.Path() + "/.fluxbox/overlay", "background: none\n");
      return {"fluxbox"};
    case TWindowManager::Icewm:
      return {"icewm"};
    case TWindowManager::None:
      break;
  }
  return {};
}

std::vector<std::string> TDesktop::Variables() const {
  return {"DISPLAY=" + FDisplay.Name(), "QT_QPA_PLATFORM=xcb"};
}

std::unique_ptr<TChildProcess> TDesktop::Start(std::vector<std::string> arguments,
                                               const std::vector<std::string>& variables) const {
  std::vector<std::string> environment = Variables();
  environment.insert(environment.end(), variables.begin(), variables.end());
  return std::make_unique<TChildProcess>(std::move(arguments), environment);
}

bool TDesktop::Run(std::vector<std::string> arguments) const {
  const std::unique_ptr<TChildProcess> program = Start(std::move(arguments));
  const std::optional<int> status = program->WaitForEnd(ProgramDeadline);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

bool TDesktop::Xdotool(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), "xdotool");
  return Run(std::move(arguments));
}

bool TDesktop::WindowVisible(const std::string& namePattern) const {
  return Xdotool({"search", "--onlyvisible", "--name", namePattern});
}

bool TDesktop::WaitUntilNoVisibleWindow(const std::string& namePattern) const {
  return Poll([&] { return !WindowVisible(namePattern); });
}

bool TDesktop::WaitForVisibleWindow(const std::string& namePattern) const {
  return Xdotool({"search", "--sync", "--onlyvisible", "--name", namePattern});
}

bool TDesktop::WaitForKeyboardOn(const std::string& namePattern) const {
  const std::string sameWindow =
      "[ \"$(xdotool getwindowfocus)\" = \"$(xdotool search --onlyvisible --name \"$0\" | head -n 1)\" ]";
  return Poll([&] { return Run({"sh", "-c", sameWindow, namePattern}); });
}

std::optional<QRect> TDesktop::WindowGeometry(const std::string& namePattern) const {
  const std::string output = FOutputs.Path() + "/geometry";
  if (!Run({"sh", "-c", "xdotool search --onlyvisible --name \"$0\" getwindowgeometry --shell > \"$1\"", namePattern,
            output})) {
    return std::nullopt;
  }
  // Lines such as "X=2885", one for each of X, Y, WIDTH and HEIGHT.
  std::map<std::string, int> values;
  std::istringstream lines(ReadTestFile(output));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && values.count(line.substr(0, equals)) == 0) {
      values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
  }
  if (values.count("X") == 0 || values.count("Y") == 0 || values.count("WIDTH") == 0 || values.count("HEIGHT") == 0) {
    return std::nullopt;
  }
  return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}
