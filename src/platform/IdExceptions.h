#pragma once

#include <string>

#include "platform/KolvexException.h"

// Failures of the TCP layer. The link threads tell them apart by class: a closed connection, a
// connect time-out and a read time-out are part of normal life, a socket error drops the
// connection, and anything derived from EIdException counts as a network failure.
class EIdException : public EKolvexException {
public:
  using EKolvexException::EKolvexException;
};

// The peer has closed the connection.
class EIdConnClosedGracefully : public EIdException {
public:
  EIdConnClosedGracefully() : EIdException(u"Connection Closed Gracefully.") {}
};

// No connection within the connect time-out.
class EIdConnectTimeout : public EIdException {
public:
  EIdConnectTimeout() : EIdException(u"Connect timed out.") {}
};

// A read did not get its bytes within the read time-out.
class EIdReadTimeout : public EIdException {
public:
  EIdReadTimeout() : EIdException(u"Read timed out.") {}

protected:
  explicit EIdReadTimeout(std::u16string message) : EIdException(std::move(message)) {}
};

// A failure of the socket itself (refused, reset, broken pipe); LastError is the system's code.
// The message stays on one line ("Socket Error # 104: Connection reset by peer"), since it ends
// up inside a log line.
class EIdSocketError : public EIdException {
public:
  EIdSocketError(int lastError, const std::u16string& message);
  int LastError() const noexcept { return FLastError; }

private:
  int FLastError;
};

// The host name did not resolve to an address.
class EIdResolveError : public EIdSocketError {
public:
  EIdResolveError(const std::u16string& host, const std::u16string& reason);
};

// A read or write on a client that has no connection (never connected, or closed meanwhile,
// possibly by another thread).
class EIdNotConnected : public EIdSocketError {
public:
  EIdNotConnected();
};

// A write made no progress within the write time-out: the peer stopped reading.
class EIdWriteTimeout : public EIdSocketError {
public:
  EIdWriteTimeout();
};
