#include "ui/PromptFocusModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QWidget>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstring>

#include "ui/XcbReply.h"

namespace {

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  const TXcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_connection_t* X11Connection() {
  const auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

// The source of an activation request that an application makes for its own window, as opposed
// to a taskbar's or a pager's.
constexpr std::uint32_t ApplicationRequest = 1;

// The events that reach this client only because it watches what happens below the root window.
bool IsSubstructureEvent(std::uint8_t type) {
  switch (type) {
    case XCB_CREATE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
      return true;
    default:
      return false;
  }
}

}  // namespace

TPromptFocusModel::TPromptFocusModel(QWidget& window) : FWindow(window) {
  // Both before the native window exists, which takes them over, so that its very first show
  // already tells the window manager so. Shown without activation, the window also has a user
  // time of 0, by which window managers that honour it leave the keyboard where it is.
  FWindow.setAttribute(Qt::WA_ShowWithoutActivating);
  FWindow.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  // Every press, to see one anywhere in the window before any of its controls takes it.
  QCoreApplication::instance()->installEventFilter(this);

  FConnection = X11Connection();
  if (FConnection == nullptr) {
    return;
  }
  FProtocolsAtom = InternAtom(FConnection, "WM_PROTOCOLS");
  FTakeFocusAtom = InternAtom(FConnection, "WM_TAKE_FOCUS");
  FActiveWindowAtom = InternAtom(FConnection, "_NET_ACTIVE_WINDOW");
  FOpenedAtom = InternAtom(FConnection, "_KOLVEX_PROMPT_OPENED");
  FindTheDesktop();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

// While the application, and with it Qt's connection, is still there, the connection goes on
// without this window's watch of the root window.
TPromptFocusModel::~TPromptFocusModel() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeEventFilter(this);
    if (FConnection != nullptr) {
      application->removeNativeEventFilter(this);
      WaitForTheKeyboard(false);
    }
  }
}

// Requests to activate a window go to the root window, to be seen by whoever watches what
// happens below it (the window manager, and this client while a prompt waits); a grab of the
// keyboard shows there as the focus passing to the grab; and XInput 2 tells every client of a
// press of a pointer button, on the window manager's own taskbar too (Qt has announced the
// version that does, grabs or not).
void TPromptFocusModel::FindTheDesktop() {
  const auto window = static_cast<xcb_window_t>(FWindow.winId());  // the native window, for its root
  const TXcbReply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, window), nullptr));
  if (!tree) {
    return;
  }
  FRoot = tree->root;
  const xcb_query_extension_reply_t* input = xcb_get_extension_data(FConnection, &xcb_input_id);
  FInputExtension = input != nullptr && input->present ? input->major_opcode : 0;
  FRootWatch = std::make_unique<TRootWindowWatch>(FConnection, FRoot, FInputExtension);
}

void TPromptFocusModel::PromptOpening() {
  FUserActed = false;
  SetAcceptsKeyboard(false);
  WaitForTheKeyboard(true);
  MarkOpening();
}

// What the root window shows counts only while a prompt waits for the keyboard; the rest of the
// time every window moved on the desktop would wake the client for nothing.
void TPromptFocusModel::WaitForTheKeyboard(bool waiting) {
  FWaitingForKeyboard = waiting;
  if (!FRootWatch) {
    return;
  }
  if (waiting) {
    FRootWatch->Start();
  } else {
    FRootWatch->Stop();
  }
}

// An empty append to a property of the window's own: its notice comes back after everything the
// display did before, and before everything it does after.
void TPromptFocusModel::MarkOpening() {
  if (FConnection == nullptr) {
    return;
  }
  ++FOpeningMarksPending;
  xcb_change_property(FConnection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(FWindow.winId()), FOpenedAtom,
                      XCB_ATOM_CARDINAL, 32, 0, nullptr);
  xcb_flush(FConnection);
}

bool TPromptFocusModel::HasKeyboard() const {
  return AcceptsKeyboard() && FWindow.isActiveWindow();
}

bool TPromptFocusModel::AcceptsKeyboard() const {
  const QWindow* handle = FWindow.windowHandle();
  const Qt::WindowFlags flags = handle != nullptr ? handle->flags() : FWindow.windowFlags();
  return !flags.testFlag(Qt::WindowDoesNotAcceptFocus);
}

// On the native window, which passes it on at once (WM_HINTS); the widget's own flags would
// recreate the window.
void TPromptFocusModel::SetAcceptsKeyboard(bool accepts) {
  if (AcceptsKeyboard() == accepts) {
    return;
  }
  if (QWindow* handle = FWindow.windowHandle()) {
    handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
  } else {
    FWindow.setWindowFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
  }
}

// A press anywhere in the window gives it the keyboard, on whichever control it lands. Qt asks
// for the activation of a pressed window itself, but not of one that takes no input; and a window
// manager that already counts the prompt as its active window ignores that request, so the
// window also takes the input focus itself, at the time of the press. A hide by the client ends
// the wait for the keyboard; one by the window manager (the prompt minimised) does not.
bool TPromptFocusModel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &FWindow && event->type() == QEvent::Hide && !event->spontaneous()) {
    WaitForTheKeyboard(false);
    return false;
  }
  const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  if (press && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &FWindow && !HasKeyboard()) {
    TakeKeyboard(static_cast<std::uint32_t>(static_cast<const QInputEvent*>(event)->timestamp()));
    FWindow.activateWindow();
  }
  return false;
}

bool TPromptFocusModel::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (FConnection == nullptr || eventType != "xcb_generic_event_t" || message == nullptr) {
    return false;
  }
  return Observe(message);
}

bool TPromptFocusModel::Observe(const void* message) {
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const std::uint8_t type = event->response_type & 0x7f;
  const auto window = static_cast<xcb_window_t>(FWindow.internalWinId());
  switch (type) {
    case XCB_PROPERTY_NOTIFY: {
      const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (property->window == window && property->atom == FOpenedAtom && FOpeningMarksPending > 0) {
        --FOpeningMarksPending;
      }
      return false;
    }
    case XCB_GE_GENERIC: {
      const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
      if (FInputExtension != 0 && generic->extension == FInputExtension &&
          generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        UserActed();  // a taskbar's, a pager's or any other window's button
        return true;
      }
      return false;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
      if (focus->event == FRoot && focus->mode == XCB_NOTIFY_MODE_GRAB) {
        UserActed();  // a key binding of the desktop, Alt+Tab among them
      }
      return false;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (client->window != window) {
        return false;
      }
      if (client->type == FActiveWindowAtom) {
        // A taskbar or a pager asks to switch to the prompt, or Qt itself, as the application,
        // after a press. Qt has always seen its own requests and takes them as the window's
        // activation; another's it sees only because the root window is watched, and would take
        // it for an activation as well, while the keyboard stays where it is until the window
        // manager offers it.
        UserActed();
        return client->format == 32 && client->data.data32[0] != ApplicationRequest;
      }
      if (client->type == FProtocolsAtom && client->format == 32 && client->data.data32[0] == FTakeFocusAtom &&
          (FUserActed || AcceptsKeyboard())) {
        TakeKeyboard(client->data.data32[1]);
      }
      return false;
    }
    default: {
      // Each of these begins with the window watched and the window the event is about.
      const auto* structure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      return IsSubstructureEvent(type) && structure->event == FRoot && structure->window != FRoot;
    }
  }
}

void TPromptFocusModel::UserActed() {
  if (FWaitingForKeyboard && FOpeningMarksPending == 0) {
    FUserActed = true;
  }
}

// The window takes input from now on, so that the window manager's later offers and Qt's own
// activation work as for any window, and takes the keyboard at the time of the offer or the
// press: should the user have moved the keyboard elsewhere since, the display keeps it there.
void TPromptFocusModel::TakeKeyboard(std::uint32_t time) {
  SetAcceptsKeyboard(true);
  WaitForTheKeyboard(false);
  if (FConnection == nullptr) {
    return;
  }
  xcb_set_input_focus(FConnection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(FWindow.internalWinId()), time);
  xcb_flush(FConnection);
}
