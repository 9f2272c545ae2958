// The window in this very process on a display of its own, where Qt talks X11 to the display
// server: what the prompt asks of the display while it waits for the keyboard, and that it asks
// nothing more once it has the keyboard or is hidden.
#include <QGuiApplication>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "ChildProcess.h"
#include "MainFormFixture.h"
#include "VirtualDisplay.h"
#include "ui/XcbReply.h"

namespace {

// Qt reads which display to use as it starts, once per process: the display is set before, and
// lasts until the process ends, after Qt. It has no window manager.
class TThisProcessOnADisplay {
protected:
  TThisProcessOnADisplay() {
    static const TVirtualDisplay display;
    if (display.Name().empty()) {
      throw std::runtime_error("no virtual display (Xvfb): run scripts/install-deps");
    }
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
};

class PromptOnX11 : protected TThisProcessOnADisplay, public MainFormFixture {
protected:
  xcb_connection_t* Connection() const {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  }
  xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

  // What Qt's connection, the window's own, has selected on the root window: its event mask and
  // its XInput 2 masks by device.
  struct TSelections {
    std::uint32_t EventMask = 0;
    std::map<std::uint16_t, std::vector<std::uint32_t>> PointerMasks;
    bool operator==(const TSelections&) const = default;
    friend void PrintTo(const TSelections& selections, std::ostream* out) {
      *out << "event mask 0x" << std::hex << selections.EventMask;
      for (const auto& [device, mask] : selections.PointerMasks) {
        *out << ", device " << std::dec << device << ":";
        for (const std::uint32_t word : mask) {
          *out << " 0x" << std::hex << word;
        }
      }
      *out << std::dec;
    }
  };
  TSelections RootSelections() const {
    const TXcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(Connection(), xcb_get_window_attributes(Connection(), Root()), nullptr));
    const TXcbReply<xcb_input_xi_get_selected_events_reply_t> selected(xcb_input_xi_get_selected_events_reply(
        Connection(), xcb_input_xi_get_selected_events(Connection(), Root()), nullptr));
    if (!attributes || !selected) {
      throw std::runtime_error("the display did not say what is selected on the root window");
    }
    TSelections selections{attributes->your_event_mask, {}};
    for (auto masks = xcb_input_xi_get_selected_events_masks_iterator(selected.get()); masks.rem > 0;
         xcb_input_event_mask_next(&masks)) {
      const std::uint32_t* words = xcb_input_event_mask_mask(masks.data);
      selections.PointerMasks[masks.data->deviceid].assign(words,
                                                           words + xcb_input_event_mask_mask_length(masks.data));
    }
    return selections;
  }

  // Whether the root window shows this client what the user does to switch windows: activation
  // requests, the window manager's keyboard grabs and every press of a pointer button.
  bool RootWatched() const {
    const TSelections selections = RootSelections();
    const auto masters = selections.PointerMasks.find(XCB_INPUT_DEVICE_ALL_MASTER);
    return (selections.EventMask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) != 0 &&
           (selections.EventMask & XCB_EVENT_MASK_FOCUS_CHANGE) != 0 && masters != selections.PointerMasks.end() &&
           !masters->second.empty() && (masters->second[0] & XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) != 0;
  }

  xcb_window_t KeyboardFocus() const {
    const TXcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
    return focus ? focus->focus : xcb_window_t{XCB_NONE};
  }

  // A press of the first pointer button where the display shows the given place of the window,
  // through the display, as a mouse's press comes.
  bool ClickInTheWindow(QPoint place) const {
    const QPoint onTheDisplay = Form->geometry().topLeft() + place;
    TChildProcess click({"xdotool", "mousemove", "--sync", std::to_string(onTheDisplay.x()),
                         std::to_string(onTheDisplay.y()), "click", "1"},
                        {"DISPLAY=" + std::string(std::getenv("DISPLAY"))});
    const std::optional<int> status = click.WaitForEnd();
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  }

  void OpenPrompt(std::int32_t printJobID) {
    AddUserDetailsAction(printJobID, u"doc");
    Form->tmrActionsTimer();
    ASSERT_TRUE(ProcessEventsUntil([this] { return Form->windowHandle()->isExposed(); }));
  }
};

TEST_F(PromptOnX11, TheRootIsWatchedWhileAPromptWaitsForTheKeyboardAndNoLonger) {
  const TSelections qtOwn = RootSelections();
  Form->show();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Form->windowHandle()->isExposed(); }));
  EXPECT_EQ(RootSelections(), qtOwn) << "the start-up window";
  Form->tmrActionsTimer();  // no action: the start-up window hides
  EXPECT_EQ(RootSelections(), qtOwn) << "no prompt";

  OpenPrompt(1);
  EXPECT_TRUE(RootWatched()) << "a prompt waits";
  Form->imgCancelClick();
  EXPECT_EQ(RootSelections(), qtOwn) << "answered and hidden";

  // A press gives the prompt the keyboard.
  OpenPrompt(2);
  EXPECT_TRUE(RootWatched()) << "the next prompt waits";
  ASSERT_TRUE(ClickInTheWindow({200, 163}));
  ASSERT_TRUE(ProcessEventsUntil([this] { return Form->isActiveWindow(); }));
  EXPECT_EQ(KeyboardFocus(), Form->winId());
  EXPECT_EQ(RootSelections(), qtOwn) << "the prompt has the keyboard";
  Form->imgCancelClick();
  EXPECT_EQ(RootSelections(), qtOwn) << "answered and hidden";

  // The window goes while a prompt waits: the application quits.
  OpenPrompt(3);
  EXPECT_TRUE(RootWatched()) << "the last prompt waits";
  Form.reset();
  EXPECT_EQ(RootSelections(), qtOwn) << "the window is gone";
}

}  // namespace
