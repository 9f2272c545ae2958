#pragma once

#include <chrono>
#include <functional>

#include "link/KolvexClientCommand.h"
#include "platform/Thread.h"

// Called with each received frame's header and payload, on the command-consumer thread.
using TCommandReceivedEvent = std::function<void(const TKolvexClientPacketHeader& AHeader, const TIdBytes& Data)>;

// Takes the received frames off the receive queue, one at a time and in their order, and hands
// each to OnCommandReceived. A failing handler is logged and the next frame follows at once.
// A stop ends the wait for the next frame at once; frames still queued are not handed on.
class TKolvexClientCommandConsumerThread : public TThread {
public:
  explicit TKolvexClientCommandConsumerThread(TKolvexClientCommandQueue& ACommandQueue);
  ~TKolvexClientCommandConsumerThread() override;

  TCommandReceivedEvent OnCommandReceived;

protected:
  void Execute() override;
  // This thread is the queue's only taker: once it stops, nobody waits for the queue any more.
  void WakeForTerminate() override;

private:
  TKolvexClientCommandQueue& FCommandQueue;
};
