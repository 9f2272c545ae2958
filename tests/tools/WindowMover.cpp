// A window moved the way a user drags one, for scripts that measure what other programs' windows
// cost the client (scripts/measure-desktop). On the display in DISPLAY it creates a window of its
// own, maps it and waits until it is mapped (with a window manager the map is only a request),
// then moves it with ConfigureWindow at the given rate for the given seconds, and ends. Each move
// is flushed at once, as a drag sends it, and falls due at a fixed time after the start on a
// steady clock, so that a late move does not delay the ones after it and the rate does not drift.
// Prints what it did; ends with status 1 when the display failed it or a move came more than
// MostLateness after its time (the desktop then saw a stall, not a drag).
//
//   window_mover <moves per second> <seconds>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::uint16_t WindowWidth = 200;
constexpr std::uint16_t WindowHeight = 150;
// To and fro across the top left corner of the screen, away from the lower right corner where the
// client's prompt opens: 4 pixels a move are 800 pixels a second at 200 moves a second, a brisk
// drag.
constexpr int Step = 4;
constexpr int Span = 400;
constexpr std::chrono::seconds MapDeadline{10};
constexpr std::chrono::milliseconds MostLateness{100};
constexpr char WindowName[] = "window mover";

struct TDisconnect {
  void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};
using TConnection = std::unique_ptr<xcb_connection_t, TDisconnect>;

struct TFree {
  void operator()(void* pointer) const noexcept { std::free(pointer); }
};
using TEvent = std::unique_ptr<xcb_generic_event_t, TFree>;

bool IsError(const xcb_generic_event_t& event) { return event.response_type == 0; }

xcb_window_t CreateWindow(xcb_connection_t* connection, const xcb_screen_t& screen) {
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t values[] = {screen.white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, WindowWidth, WindowHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(std::strlen(WindowName)), WindowName);
  xcb_map_window(connection, window);
  xcb_flush(connection);
  return window;
}

// Whether the window's MapNotify came in time, with no error before it.
bool WaitUntilMapped(xcb_connection_t* connection, xcb_window_t window) {
  const auto deadline = TClock::now() + MapDeadline;
  while (TClock::now() < deadline && !xcb_connection_has_error(connection)) {
    while (const TEvent event{xcb_poll_for_event(connection)}) {
      if (IsError(*event)) {
        return false;
      }
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
          reinterpret_cast<const xcb_map_notify_event_t&>(*event).window == window) {
        return true;
      }
    }
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&readable, 1, 100);
  }
  return false;
}

// Takes the events that have come (the window's own ConfigureNotify for each move), so that they
// do not pile up; the number of errors among them.
int DrainEvents(xcb_connection_t* connection) {
  int errors = 0;
  while (const TEvent event{xcb_poll_for_event(connection)}) {
    errors += IsError(*event) ? 1 : 0;
  }
  return errors;
}

void MoveTo(xcb_connection_t* connection, xcb_window_t window, std::int64_t move) {
  const auto travelled = static_cast<std::int32_t>((move * Step) % (2 * Span));
  const std::int32_t x = travelled < Span ? travelled : 2 * Span - travelled;
  const std::uint32_t position[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x / 4)};
  xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
  xcb_flush(connection);
}

int Move(int movesPerSecond, int seconds) {
  const TConnection connection{xcb_connect(nullptr, nullptr)};
  if (xcb_connection_has_error(connection.get())) {
    std::fprintf(stderr, "window mover: no display\n");
    return 1;
  }
  const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
  const xcb_window_t window = CreateWindow(connection.get(), screen);
  if (!WaitUntilMapped(connection.get(), window)) {
    std::fprintf(stderr, "window mover: the window was not mapped within %lld s\n",
                 static_cast<long long>(MapDeadline.count()));
    return 1;
  }

  const std::int64_t moves = static_cast<std::int64_t>(movesPerSecond) * seconds;
  int errors = 0;
  TClock::duration latest{};
  const auto start = TClock::now();
  for (std::int64_t move = 0; move < moves; ++move) {
    const auto due = start + std::chrono::nanoseconds(move * 1'000'000'000 / movesPerSecond);
    std::this_thread::sleep_until(due);
    latest = std::max(latest, TClock::now() - due);
    MoveTo(connection.get(), window, move);
    errors += DrainEvents(connection.get());
  }
  std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
  // A round trip: the display has handled every move, and reported any error.
  std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
  errors += DrainEvents(connection.get());
  const std::chrono::duration<double> took = TClock::now() - start;
  const std::chrono::duration<double, std::milli> latestMilliseconds = latest;

  std::printf("window mover: %lld moves in %.3f s, at most %.1f ms after their time\n", static_cast<long long>(moves),
              took.count(), latestMilliseconds.count());
  if (xcb_connection_has_error(connection.get())) {
    std::fprintf(stderr, "window mover: lost the display\n");
    return 1;
  }
  if (errors > 0) {
    std::fprintf(stderr, "window mover: the display refused %d requests\n", errors);
    return 1;
  }
  if (latest > MostLateness) {
    std::fprintf(stderr, "window mover: fell behind by more than %lld ms\n",
                 static_cast<long long>(MostLateness.count()));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int movesPerSecond = argc == 3 ? std::atoi(argv[1]) : 0;
  const int seconds = argc == 3 ? std::atoi(argv[2]) : 0;
  if (movesPerSecond < 1 || seconds < 1) {
    std::fprintf(stderr, "usage: %s <moves per second> <seconds>, both 1 or more\n", argv[0]);
    return 2;
  }
  return Move(movesPerSecond, seconds);
}
