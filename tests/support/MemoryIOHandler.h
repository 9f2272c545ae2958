#pragma once

#include <cstddef>
#include <stdexcept>

#include "platform/IOHandler.h"

// An in-memory connection: what is written lands in Written (only on flush, as on a socket),
// reads take from Incoming and fail like a read time-out when too few bytes are there.
class TMemoryIOHandler : public TIdIOHandler {
public:
  TIdBytes Incoming;
  TIdBytes Written;
  int Flushes = 0;

  void WriteBufferOpen() override { FPending.clear(); }
  void Write(const TIdBytes& bytes) override { FPending.insert(FPending.end(), bytes.begin(), bytes.end()); }
  void WriteBufferFlush() override {
    Written.insert(Written.end(), FPending.begin(), FPending.end());
    FPending.clear();
    ++Flushes;
  }
  void ReadBytes(TIdBytes& buffer, std::size_t count) override {
    if (Incoming.size() - FReadPosition < count) {
      throw std::runtime_error("read time-out");
    }
    const auto first = Incoming.begin() + static_cast<std::ptrdiff_t>(FReadPosition);
    buffer.assign(first, first + static_cast<std::ptrdiff_t>(count));
    FReadPosition += count;
  }

private:
  TIdBytes FPending;
  std::size_t FReadPosition = 0;
};
