#pragma once

#include <chrono>
#include <functional>

#include "link/KolvexClientCommand.h"
#include "platform/Thread.h"

// Called with each received frame's header and payload, on the command-consumer thread.
using TCommandReceivedEvent = std::function<void(const TKolvexClientPacketHeader& AHeader, const TIdBytes& Data)>;

// Takes the received frames off the receive queue, one at a time and in their order, and hands
// each to OnCommandReceived. A failing handler is logged and the next frame follows at once.
class TKolvexClientCommandConsumerThread : public TThread {
public:
  explicit TKolvexClientCommandConsumerThread(TKolvexClientCommandQueue& ACommandQueue);
  ~TKolvexClientCommandConsumerThread() override;

  TCommandReceivedEvent OnCommandReceived;

protected:
  void Execute() override;

private:
  TKolvexClientCommandQueue& FCommandQueue;
};
