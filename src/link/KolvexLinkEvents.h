#pragma once

#include <functional>

#include "link/KolvexIPCrypt.h"

// Events of the link threads; each is called only when assigned, on the thread that raises it.
using TNotifyEvent = std::function<void()>;
// Hands over the session key of a completed handshake.
using TkeyNegotiatedEvent = std::function<void(const TAESDataBlock& AKey)>;
