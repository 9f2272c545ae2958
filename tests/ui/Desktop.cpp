#include "Desktop.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "support/TemporaryHome.h"
#include "support/WaitUntil.h"

namespace {

constexpr std::chrono::seconds Deadline(20);
constexpr std::chrono::milliseconds CheckInterval(20);

}  // namespace

::testing::AssertionResult TDesktop::WaitFor(const std::function<bool()>& look, const std::string& what) const {
  try {
    if (WaitUntil(look, Deadline, CheckInterval)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited " << Deadline.count() << " s in vain for " << what;
  } catch (const EDisplayLookFailed& failure) {
    return ::testing::AssertionFailure() << "waiting for " << what << ", a look at the display failed: "
                                         << failure.what();
  }
}

::testing::AssertionResult InTurn(std::initializer_list<std::function<::testing::AssertionResult()>> steps) {
  for (const auto& step : steps) {
    if (::testing::AssertionResult result = step(); !result) {
      return result;
    }
  }
  return ::testing::AssertionSuccess();
}

TDesktop::TDesktop(TWindowManager windowManager, const TScreenLayout& layout) : FDisplay(layout) {
  if (FDisplay.Name().empty()) {
    return;
  }
  try {
    FWindows = std::make_unique<TDisplayWindows>(FDisplay.Name());
    // The display's keys follow the keyboard that last sent one, and the first key that xdotool
    // sends (through XTEST's keyboard) changes them for every program there. A window manager
    // rebinds its keys on such a change, and a binding pressed meanwhile goes to the window with
    // the keyboard; a program reading its key map anew takes the keys sent meanwhile by the old
    // one. So that change comes before any program starts.
    FReady = Xdotool({"key", "shift"}) && StartWindowManager(windowManager);
  } catch (const EDisplayLookFailed& failure) {
    std::fprintf(stderr, "desktop: %s\n", failure.what());
  }
}

// Whether the window manager, if one was asked for, has taken the display over.
bool TDesktop::StartWindowManager(TWindowManager windowManager) {
  if (windowManager == TWindowManager::None) {
    return true;
  }
  const std::vector<std::string> command = WindowManagerCommand(windowManager);
  FWindowManager = Start(command, {"HOME=" + FWindowManagerHome.Path()});
  const bool ready = FWindowManager->Started() && WaitForTheWindowManagersStart(windowManager);
  if (!ready) {
    std::fprintf(stderr, "desktop: %s %s on %s\n", command[0].c_str(),
                 FWindowManager->Ended() ? "ended" : "did not take over", FDisplay.Name().c_str());
  }
  return ready;
}

// A window manager announces itself on the root window as it takes over the display, and then
// reads its settings and binds its keys before it handles the first window: it has started once
// a window of the test's own shows. herbstluftwm then sets itself up with a script of its own
// (its rules for new windows among them), as a user's programs start after it: it is set up once
// that script has ended and it has answered a request made after that.
bool TDesktop::WaitForTheWindowManagersStart(TWindowManager windowManager) const {
  const auto runningUntil = [&](const std::function<bool()>& condition) {
    return WaitUntil([&] { return FWindowManager->Ended() || condition(); }, Deadline, CheckInterval) &&
           !FWindowManager->Ended();
  };
  if (!runningUntil([&] { return FWindows->WindowManagerRunning(); })) {
    return false;
  }

  // Some drop what the display queued for them while they started, a request to map a window
  // among it: the request is made again now and then.
  const std::uint32_t probe = FWindows->CreateWindowOfOwn();
  int looks = 0;
  const bool handlesWindows = runningUntil([&] {
    if (looks++ % 10 == 0) {
      FWindows->MapWindowOfOwn(probe);
    }
    return FWindows->Viewable(probe);
  });
  FWindows->DestroyWindowOfOwn(probe);
  return handlesWindows &&
         (windowManager != TWindowManager::Herbstluftwm || runningUntil([&] {
            return !FWindowManager->RunsProgram("herbstluftwm/autostart") && Run({"herbstclient", "true"});
          }));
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
    case TWindowManager::Herbstluftwm:
      return {"herbstluftwm"};
    case TWindowManager::Awesome:
      return {"awesome"};
    case TWindowManager::I3: {
      // Without a configuration of the user's own it asks for one in a window of its own; its
      // default configuration without that question is what a configured desktop runs.
      std::istringstream defaults(ReadTestFile("/etc/i3/config"));
      std::string configuration;
      for (std::string line; std::getline(defaults, line);) {
        if (line.find("i3-config-wizard") == std::string::npos) {
          configuration += line + "\n";
        }
      }
      const std::string file = FWindowManagerHome.Path() + "/i3.config";
      WriteTestFile(file, configuration);
      return {"i3", "-c", file};
    }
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

::testing::AssertionResult TDesktop::Run(std::vector<std::string> arguments) const {
  std::string command;
  for (const std::string& argument : arguments) {
    command += (command.empty() ? "" : " ") + argument;
  }
  const std::unique_ptr<TChildProcess> program = Start(std::move(arguments));
  const std::optional<int> status = program->WaitForEnd(Deadline);
  if (!status) {
    return ::testing::AssertionFailure() << command << " did not end within " << Deadline.count() << " s";
  }
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return ::testing::AssertionFailure() << command << " failed (wait status " << *status << ")";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TDesktop::Xdotool(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), "xdotool");
  return Run(std::move(arguments));
}

std::optional<std::uint32_t> TDesktop::FirstVisibleWindow(const std::string& name) const {
  const std::vector<std::uint32_t> found = FWindows->Find(name, true);
  return found.empty() ? std::nullopt : std::optional(found.front());
}

::testing::AssertionResult TDesktop::WaitForWindow(const std::string& name, std::uint32_t* window) const {
  return WaitFor(
      [&] {
        const std::vector<std::uint32_t> found = FWindows->Find(name, false);
        if (!found.empty() && window != nullptr) {
          *window = found.front();
        }
        return !found.empty();
      },
      "a window named " + name);
}

::testing::AssertionResult TDesktop::WaitForVisibleWindow(const std::string& name) const {
  return WaitFor([&] { return FirstVisibleWindow(name).has_value(); }, "a visible window named " + name);
}

::testing::AssertionResult TDesktop::WaitForKeyboardOn(const std::string& name) const {
  std::optional<std::uint32_t> window;
  ::testing::AssertionResult result = WaitFor(
      [&] {
        window = FirstVisibleWindow(name);
        return window && FWindows->HasKeyboard(*window);
      },
      "the keyboard on the window named " + name);
  if (!result) {
    result << " (the window: " << (window ? std::to_string(*window) : "none") << ", the keyboard's: "
           << FWindows->KeyboardFocus() << ")";
  }
  return result;
}

std::optional<QRect> TDesktop::WindowGeometry(const std::string& name) const {
  const std::optional<std::uint32_t> window = FirstVisibleWindow(name);
  return window ? FWindows->Geometry(*window) : std::nullopt;
}

::testing::AssertionResult TDesktop::PointAt(const std::string& name, QPoint place, bool click) const {
  try {
    const std::optional<QRect> window = WindowGeometry(name);
    if (!window) {
      return ::testing::AssertionFailure() << "no visible window named " << name << " to point at";
    }
    const QPoint onTheDisplay = window->topLeft() + place;
    std::vector<std::string> chain{"mousemove", "--sync", std::to_string(onTheDisplay.x()),
                                   std::to_string(onTheDisplay.y())};
    if (click) {
      chain.insert(chain.end(), {"click", "1"});
    }
    return Xdotool(chain);
  } catch (const EDisplayLookFailed& failure) {
    return ::testing::AssertionFailure() << "looking for " << name << " failed: " << failure.what();
  }
}

::testing::AssertionResult TDesktop::XdotoolOn(const std::string& name, std::vector<std::string> command) const {
  try {
    const std::optional<std::uint32_t> window = FirstVisibleWindow(name);
    if (!window) {
      return ::testing::AssertionFailure() << "no visible window named " << name;
    }
    command.push_back(std::to_string(*window));
    return Xdotool(command);
  } catch (const EDisplayLookFailed& failure) {
    return ::testing::AssertionFailure() << "looking for " << name << " failed: " << failure.what();
  }
}
