#pragma once

#include <cstddef>
#include <utility>

#include "link/KolvexClientTypes.h"
#include "platform/KolvexBytes.h"
#include "platform/ThreadedQueue.h"

// One frame in memory: its header and its payload. For a command to be sent the payload holds
// exactly Size bytes, before padding; a received command holds the decrypted payload blocks as
// they were read, padding included. A new command has a zero header and no payload.
class TKolvexClientCommand {
public:
  const TKolvexClientPacketHeader& CommandHeader() const noexcept { return FCommandHeader; }
  void SetCommandHeader(const TKolvexClientPacketHeader& header) { FCommandHeader = header; }

  const TIdBytes& Data() const noexcept { return FData; }
  // Takes the caller's bytes over; hand them on with std::move to avoid a copy.
  void SetData(TIdBytes data) { FData = std::move(data); }

private:
  TIdBytes FData;
  TKolvexClientPacketHeader FCommandHeader{0, 0, 0, 0};
};

// The receive queue and the send queue of the link. Whoever holds a command owns it: the
// producer until a push succeeds, then the queue, then the thread that took it off.
using TKolvexClientCommandQueue = TThreadedQueue<TKolvexClientCommand>;

// A command's weight in a queue that bounds the bytes it holds.
inline std::size_t PayloadBytes(const TKolvexClientCommand& command) { return command.Data().size(); }
