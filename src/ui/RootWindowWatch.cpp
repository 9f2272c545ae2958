#include "ui/RootWindowWatch.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "ui/XcbReply.h"

namespace {

constexpr std::uint32_t WatchedEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;

// Selects the XInput 2 events of all master devices on the window; an empty mask selects none.
void SelectPointerEvents(xcb_connection_t* connection, xcb_window_t window, const std::vector<std::uint32_t>& mask) {
  const xcb_input_event_mask_t header{XCB_INPUT_DEVICE_ALL_MASTER, static_cast<std::uint16_t>(mask.size())};
  // The header and its mask words lie one after the other, as the request carries them.
  std::vector<std::uint32_t> request(1 + mask.size());
  std::memcpy(request.data(), &header, sizeof(header));
  std::copy(mask.begin(), mask.end(), request.begin() + 1);
  xcb_input_xi_select_events(connection, window, 1, reinterpret_cast<const xcb_input_event_mask_t*>(request.data()));
}

}  // namespace

TRootWindowWatch::TRootWindowWatch(xcb_connection_t* connection, std::uint32_t root, std::uint8_t inputExtension)
    : FConnection(connection), FRoot(root), FInputExtension(inputExtension != 0) {}

void TRootWindowWatch::Start() {
  if (FStarted) {
    return;
  }
  // Read at each start, so that whatever Qt selects between two watches stays selected. An
  // extension request to a display without the extension would close the connection.
  const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(FConnection, FRoot);
  std::optional<xcb_input_xi_get_selected_events_cookie_t> selectedCookie;
  if (FInputExtension) {
    selectedCookie = xcb_input_xi_get_selected_events(FConnection, FRoot);
  }
  const TXcbReply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(FConnection, attributesCookie, nullptr));
  const TXcbReply<xcb_input_xi_get_selected_events_reply_t> selected(
      selectedCookie ? xcb_input_xi_get_selected_events_reply(FConnection, *selectedCookie, nullptr) : nullptr);
  // Without Qt's own selections the watch could not give them back.
  if (!attributes || (FInputExtension && !selected)) {
    return;
  }
  FEventMaskBefore = attributes->your_event_mask;
  const std::uint32_t eventMask = FEventMaskBefore | WatchedEvents;
  xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &eventMask);

  if (FInputExtension) {
    FPointerMaskBefore.clear();
    for (auto masks = xcb_input_xi_get_selected_events_masks_iterator(selected.get()); masks.rem > 0;
         xcb_input_event_mask_next(&masks)) {
      if (masks.data->deviceid == XCB_INPUT_DEVICE_ALL_MASTER) {
        const std::uint32_t* words = xcb_input_event_mask_mask(masks.data);
        FPointerMaskBefore.assign(words, words + xcb_input_event_mask_mask_length(masks.data));
      }
    }
    std::vector<std::uint32_t> pointerMask = FPointerMaskBefore;
    if (pointerMask.empty()) {
      pointerMask.push_back(0);
    }
    pointerMask[0] |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    SelectPointerEvents(FConnection, FRoot, pointerMask);
  }
  xcb_flush(FConnection);
  FStarted = true;
}

void TRootWindowWatch::Stop() {
  if (!FStarted) {
    return;
  }
  xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &FEventMaskBefore);
  if (FInputExtension) {
    SelectPointerEvents(FConnection, FRoot, FPointerMaskBefore);
  }
  xcb_flush(FConnection);
  FStarted = false;
}
