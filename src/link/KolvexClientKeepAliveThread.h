#pragma once

#include <chrono>
#include "link/KolvexLinkEvents.h"
#include "platform/Thread.h"

// Raises OnKeepAlive one interval after its start and then once per interval, sleeping in
// between; the owner decides whether a keep-alive is due on the link.
class TKolvexClientKeepAliveThread : public TThread {
public:
  static constexpr std::chrono::milliseconds DefaultInterval{31000};

  explicit TKolvexClientKeepAliveThread(std::chrono::milliseconds AInterval = DefaultInterval);
  ~TKolvexClientKeepAliveThread() override;

  TNotifyEvent OnKeepAlive;

  void ProcessKeepAlive();

protected:
  void Execute() override;

private:
  const std::chrono::milliseconds FInterval;
};
