#pragma once

#include <cstddef>

#include "platform/KolvexBytes.h"

// What the block operations of the link need of a connection: buffered writes and exact-count
// reads bounded by the connection's read time-out. The TCP client implements it; tests use an
// in-memory one. Failures (time-out, closed connection, socket error) are thrown.
class TIdIOHandler {
public:
  virtual ~TIdIOHandler() = default;

  virtual void WriteBufferOpen() = 0;
  virtual void Write(const TIdBytes& bytes) = 0;
  virtual void WriteBufferFlush() = 0;
  // Replaces the content of buffer by exactly count bytes, waiting for them at most the read
  // time-out; bytes that arrived before a time-out stay buffered for the next read.
  virtual void ReadBytes(TIdBytes& buffer, std::size_t count) = 0;
};
