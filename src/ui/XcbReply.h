#pragma once

#include <cstdlib>
#include <memory>

// A reply of the X server, which xcb allocates with malloc; null where the request failed.
struct TFreeXcbReply {
  void operator()(void* reply) const noexcept { std::free(reply); }
};
template <typename T>
using TXcbReply = std::unique_ptr<T, TFreeXcbReply>;
