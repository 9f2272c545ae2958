#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "link/KolvexClientReceiveThread.h"

// Records the connection events of a receive thread in their order, as "key", "established",
// "restored" and "lost", and the keys handed over.
class TLinkEventRecorder {
public:
  // Assigns the four events of the thread.
  void Attach(TKolvexClientReceiveThread& thread);

  std::vector<std::string> Events() const;
  std::vector<TAESDataBlock> Keys() const;
  // True once the events are exactly the expected ones.
  bool WaitForEvents(const std::vector<std::string>& expected) const;

private:
  void Record(const std::string& event);

  mutable std::mutex FLock;
  std::vector<std::string> FEvents;
  std::vector<TAESDataBlock> FKeys;
};
