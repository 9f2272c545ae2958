/*
 * Answers a test's questions about an X display's windows over an xcb connection of its own. Every
 * reply passes through CheckedReply: a window gone under a request counts as absent, while any
 * other error or a broken connection raises EDisplayLookFailed. The constructor picks the root of
 * the screen the display name selects. Find walks the tree from that root a level at a time.
 * Follow selects map, unmap and property events on one window and records where its following
 * began; Followed then drains the event queue after a round trip, counting only what came after
 * that point for the window the last Follow named.
 */
#include "DisplayWindows.h"

#include <xcb/xcb.h>

#include <cstring>
#include <type_traits>

#include "ui/XcbReply.h"

namespace {

// A property's value, at most 1 KiB of it: more than any window name a test looks for.
constexpr std::uint32_t PropertyWords = 256;

// The reply to a request about a window: nothing when the window has vanished (a BadWindow, or a
// BadDrawable for a request that takes any drawable); any other error, or a connection that broke,
// raises EDisplayLookFailed.
template <typename TReplyFunction, typename TCookie>
auto CheckedReply(xcb_connection_t* connection, TReplyFunction replyFunction, TCookie cookie, const char* request) {
  // Stays null unless the display answered with an X error; a null reply with a null error is how
  // xcb reports a broken connection.
  xcb_generic_error_t* error = nullptr;
  using TReplyType = std::remove_pointer_t<decltype(replyFunction(connection, cookie, &error))>;
  TXcbReply<TReplyType> reply(replyFunction(connection, cookie, &error));
  const TXcbReply<xcb_generic_error_t> failure(error);
  // A reply wins; otherwise a BadWindow or BadDrawable hands back the empty reply, which every
  // caller reads as "the window vanished".
  if (reply || (failure && (failure->error_code == XCB_WINDOW || failure->error_code == XCB_DRAWABLE))) {
    return reply;
  }
  if (failure) {
    throw EDisplayLookFailed(std::string(request) + " failed with X error " + std::to_string(failure->error_code));
  }
  // xcb_connection_has_error gives the reason code of the break.
  throw EDisplayLookFailed(std::string(request) + " got no reply: the connection to the display broke (xcb error " +
                           std::to_string(xcb_connection_has_error(connection)) + ")");
}

// only_if_exists is 0, so the display creates the atom when none has the name. The NONE fallback
// covers an empty reply, which CheckedReply gives only for a window or drawable error.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  const auto reply = CheckedReply(connection, xcb_intern_atom_reply,
                                  xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  "InternAtom");
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Any type, from offset 0, at most PropertyWords 32-bit units: 256 × 4 = 1024 bytes, so a longer
// value arrives cut and never equals a longer name.
xcb_get_property_cookie_t RequestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, PropertyWords);
}

// Only 8-bit values are taken as text; a vanished window (null reply) or a missing property gives
// the empty string.
std::string PropertyText(const xcb_get_property_reply_t* reply) {
  if (reply == nullptr || reply->format != 8) {
    return {};
  }
  // For format 8 the value length is in bytes, and the server adds no terminator, so the length
  // bounds the copy.
  return std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

}  // namespace

TDisplayWindows::TDisplayWindows(const std::string& displayName) {
  int screenNumber = 0;
  // screenNumber receives the screen the display name asks for, 0 when it names none.
  FConnection = xcb_connect(displayName.c_str(), &screenNumber);
  // xcb_connect returns a connection object even when it fails, and that object must still be
  // disconnected.
  if (const int error = xcb_connection_has_error(FConnection); error != 0) {
    xcb_disconnect(FConnection);
    throw EDisplayLookFailed("cannot connect to the display " + displayName + " (xcb error " + std::to_string(error) + ")");
  }
  // The setup lists the screens in order; skipping screenNumber of them reaches the chosen one.
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
  for (int skip = 0; skip < screenNumber && screens.rem > 0; ++skip) {
    xcb_screen_next(&screens);
  }
  // Find, Geometry, HasKeyboard and WindowManagerRunning all work relative to this root.
  FRoot = screens.data->root;
}

TDisplayWindows::~TDisplayWindows() { xcb_disconnect(FConnection); }

// A level of the window tree at a time, each level's requests sent together.
std::vector<std::uint32_t> TDisplayWindows::Find(const std::string& name, bool viewableOnly) const {
  // Interned once per search; windows without the property simply give an empty value.
  const xcb_atom_t netName = InternAtom(FConnection, "_NET_WM_NAME");
  std::vector<std::uint32_t> found;
  // The root cannot be a vanished window, so an empty reply here raises instead of passing for an
  // empty display.
  const auto rootTree = CheckedReply(FConnection, xcb_query_tree_reply, xcb_query_tree(FConnection, FRoot), "QueryTree");
  if (!rootTree) {
    throw EDisplayLookFailed("QueryTree of the root window failed");
  }
  // The root's children form the first level; the root itself is never matched.
  std::vector<xcb_window_t> level(xcb_query_tree_children(rootTree.get()),
                                  xcb_query_tree_children(rootTree.get()) + xcb_query_tree_children_length(rootTree.get()));
  // Breadth first: each pass handles one level and gathers the next, which is why parents come
  // before their children in the result.
  while (!level.empty()) {
    struct TRequests {
      xcb_query_tree_cookie_t Tree;
      xcb_get_window_attributes_cookie_t Attributes;
      xcb_get_property_cookie_t Name;
      xcb_get_property_cookie_t NetName;
    };
    // All four requests of every window on the level go out before any reply is read, so a level
    // of 50 windows costs one wait for 200 replies instead of 200 waits.
    std::vector<TRequests> requests;
    for (const xcb_window_t window : level) {
      requests.push_back({xcb_query_tree(FConnection, window), xcb_get_window_attributes(FConnection, window),
                          RequestProperty(FConnection, window, XCB_ATOM_WM_NAME),
                          RequestProperty(FConnection, window, netName)});
    }
    std::vector<xcb_window_t> next;
    for (std::size_t index = 0; index < level.size(); ++index) {
      // All four replies are read before the checks below can skip the window, so none is left
      // waiting on the connection.
      const auto tree = CheckedReply(FConnection, xcb_query_tree_reply, requests[index].Tree, "QueryTree");
      const auto attributes =
          CheckedReply(FConnection, xcb_get_window_attributes_reply, requests[index].Attributes, "GetWindowAttributes");
      const auto wmName = CheckedReply(FConnection, xcb_get_property_reply, requests[index].Name, "GetProperty");
      const auto wmNetName = CheckedReply(FConnection, xcb_get_property_reply, requests[index].NetName, "GetProperty");
      // A missing tree or missing attributes means the window went between requests; its name
      // replies are ignored.
      if (!tree || !attributes) {
        continue;  // vanished
      }
      // VIEWABLE means the window and every ancestor are mapped; a window mapped under an unmapped
      // parent is UNVIEWABLE.
      const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      if (viewableOnly && !viewable) {
        continue;  // nothing inside it is viewable either
      }
      // Either property may match; a window matching both is still added once.
      if (PropertyText(wmName.get()) == name || PropertyText(wmNetName.get()) == name) {
        found.push_back(level[index]);
      }
      // Children of windows skipped as unviewable are never visited; with viewableOnly false the
      // whole tree is walked.
      next.insert(next.end(), xcb_query_tree_children(tree.get()),
                  xcb_query_tree_children(tree.get()) + xcb_query_tree_children_length(tree.get()));
    }
    level = std::move(next);
  }
  return found;
}

// Both requests go out before either reply is read. Translating (0, 0) to the root gives the
// inside's top left in root coordinates, past any frame a window manager added, whereas
// GetGeometry's x and y are relative to the parent, so only its width and height are used.
// Example: a window at (3, 20) inside a frame at (100, 50) gives (103, 70).
std::optional<QRect> TDisplayWindows::Geometry(std::uint32_t window) const {
  const auto translateCookie = xcb_translate_coordinates(FConnection, window, FRoot, 0, 0);
  const auto geometryCookie = xcb_get_geometry(FConnection, window);
  const auto place = CheckedReply(FConnection, xcb_translate_coordinates_reply, translateCookie, "TranslateCoordinates");
  const auto geometry = CheckedReply(FConnection, xcb_get_geometry_reply, geometryCookie, "GetGeometry");
  // Either reply missing means the window vanished.
  if (!place || !geometry) {
    return std::nullopt;
  }
  return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
}

// The focus request names no window that could vanish, so an empty reply raises.
std::uint32_t TDisplayWindows::KeyboardFocus() const {
  const auto focus =
      CheckedReply(FConnection, xcb_get_input_focus_reply, xcb_get_input_focus(FConnection), "GetInputFocus");
  if (!focus) {
    throw EDisplayLookFailed("GetInputFocus failed");
  }
  return focus->focus;
}

bool TDisplayWindows::HasKeyboard(std::uint32_t window) const {
  // Up from the focus window to the root; the focus may also be none or the pointer's root.
  xcb_window_t current = KeyboardFocus();
  // Stops at none, at PointerRoot or at the root. Example: focus on a grandchild of the window
  // reaches it in two steps up and returns true.
  while (current != XCB_NONE && current != XCB_INPUT_FOCUS_POINTER_ROOT && current != FRoot) {
    if (current == window) {
      return true;
    }
    // One round trip for each level climbed.
    const auto tree = CheckedReply(FConnection, xcb_query_tree_reply, xcb_query_tree(FConnection, current), "QueryTree");
    if (!tree) {
      return false;  // the focus window vanished
    }
    current = tree->parent;
  }
  return false;
}

bool TDisplayWindows::WindowManagerRunning() const {
  const xcb_atom_t check = InternAtom(FConnection, "_NET_SUPPORTING_WM_CHECK");
  // Asks for a single 32-bit unit of type WINDOW. A missing property, or one of another type,
  // comes back with no value and counts as no window manager. Only the root's property is read,
  // not the window it names.
  const auto reply = CheckedReply(FConnection, xcb_get_property_reply,
                                  xcb_get_property(FConnection, 0, FRoot, check, XCB_ATOM_WINDOW, 0, 1), "GetProperty");
  if (!reply) {
    throw EDisplayLookFailed("GetProperty of the root window failed");
  }
  return reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 1 &&
         *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get())) != XCB_NONE;
}

bool TDisplayWindows::Viewable(std::uint32_t window) const {
  const auto attributes = CheckedReply(FConnection, xcb_get_window_attributes_reply,
                                       xcb_get_window_attributes(FConnection, window), "GetWindowAttributes");
  // A vanished window gives an empty reply and so counts as not viewable.
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::uint32_t TDisplayWindows::CreateWindowOfOwn() const {
  const xcb_window_t window = xcb_generate_id(FConnection);
  // A 20 × 20 child of the root at (0, 0), without a border, taking its depth and visual from the
  // root and setting no attributes. It is not mapped here.
  xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, window, FRoot, 0, 0, 20, 20, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  // No reply is awaited, so an error for this request arrives as an event, which Followed raises.
  xcb_flush(FConnection);
  return window;
}

void TDisplayWindows::MapWindowOfOwn(std::uint32_t window) const {
  // A checked request: xcb_request_check waits until the display has taken or refused the map, so
  // a refusal raises here instead of arriving as an event later.
  const TXcbReply<xcb_generic_error_t> refused(xcb_request_check(FConnection, xcb_map_window_checked(FConnection, window)));
  if (refused) {
    throw EDisplayLookFailed("a window of the test's own could not be mapped (X error " +
                             std::to_string(refused->error_code) + ")");
  }
}

void TDisplayWindows::DestroyWindowOfOwn(std::uint32_t window) const {
  // Unchecked and flushed; an error would reach the event queue and come out of Followed.
  xcb_destroy_window(FConnection, window);
  xcb_flush(FConnection);
}

void TDisplayWindows::Follow(std::uint32_t window, const std::string& property) {
  const xcb_atom_t atom = InternAtom(FConnection, property.c_str());
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Selecting the events replaces any mask this connection set on the window before. It comes
  // before the attributes request, so a change after that request is delivered as an event and one
  // before it shows in the map state read below.
  const TXcbReply<xcb_generic_error_t> refused(
      xcb_request_check(FConnection, xcb_change_window_attributes_checked(FConnection, window, XCB_CW_EVENT_MASK, &events)));
  if (refused) {
    throw EDisplayLookFailed("the window to follow cannot be followed (X error " +
                             std::to_string(refused->error_code) + ")");
  }
  // An event carries the sequence number of the last request the display had handled when it made
  // the event. One equal to this request's came after the map state was read, so it is counted;
  // earlier ones are not.
  const xcb_get_window_attributes_cookie_t cookie = xcb_get_window_attributes(FConnection, window);
  const auto attributes = CheckedReply(FConnection, xcb_get_window_attributes_reply, cookie, "GetWindowAttributes");
  if (!attributes) {
    throw EDisplayLookFailed("the window to follow vanished");
  }
  FFollowedWindow = window;
  FFollowedProperty = atom;
  FFollowedSince = cookie.sequence;
  // Counts start anew; a window followed before loses its counts and its events no longer match.
  FFollowed = {};
  // A window mapped at the start, viewable or not, counts as one map, so Maps minus Unmaps is 1
  // while it stays mapped. Example: mapped, then unmapped and mapped again gives Maps 2 and Unmaps
  // 1.
  FFollowed.Maps = attributes->map_state == XCB_MAP_STATE_UNMAPPED ? 0 : 1;
}

TDisplayWindows::TFollowedWindow TDisplayWindows::Followed() {
  // A round trip: every event the display made before it has arrived once its reply has.
  CheckedReply(FConnection, xcb_get_input_focus_reply, xcb_get_input_focus(FConnection), "GetInputFocus");
  // Polling never blocks; it drains only what has arrived, which the round trip above makes
  // complete.
  while (const TXcbReply<xcb_generic_event_t> event{xcb_poll_for_event(FConnection)}) {
    // The top bit marks an event another client sent; masking it off keeps such events under their
    // own type.
    const std::uint8_t type = event->response_type & 0x7f;
    // Type 0 is an error for an unchecked request of this connection, such as a window creation or
    // destruction.
    if (type == 0) {
      const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event.get());
      throw EDisplayLookFailed("a request failed with X error " + std::to_string(error->error_code));
    }
    // Sequence numbers as the display counts them, modulo 2^32: later ones are those ahead by
    // less than half the range.
    if (static_cast<std::int32_t>(event->full_sequence - FFollowedSince) < 0) {
      // Example: following began at 4294967290 and an event has 3; the difference wraps to 9, so
      // the event counts. An event at 4294967280 gives -10 and is skipped. Events of other windows
      // or other types are dropped.
      continue;
    }
    if (type == XCB_MAP_NOTIFY && reinterpret_cast<const xcb_map_notify_event_t*>(event.get())->window == FFollowedWindow) {
      ++FFollowed.Maps;
    } else if (type == XCB_UNMAP_NOTIFY &&
               reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window == FFollowedWindow) {
      ++FFollowed.Unmaps;
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if (change->window == FFollowedWindow && change->atom == FFollowedProperty) {
        ++FFollowed.PropertyChanges;
      }
    }
  }
  // Polling returns nothing both on an empty queue and on a broken connection, so the break is
  // checked once the loop ends.
  if (const int error = xcb_connection_has_error(FConnection); error != 0) {
    throw EDisplayLookFailed("the connection to the display broke (xcb error " + std::to_string(error) + ")");
  }
  return FFollowed;
}
