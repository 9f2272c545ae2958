#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/HostLookup.h"
#include "platform/IOHandler.h"
#include "platform/KolvexBytes.h"

// The link's TCP client: one connection at a time to Host and Port, IPv4 or IPv6. It is its own
// I/O handler (buffered writes, exact-count reads with the read time-out) and keeps received
// bytes that no read has taken yet in an input buffer of the connection.
//
// Two threads may use one client at once: one connects and reads, the other writes, and either
// may disconnect. Disconnect wakes a read or write blocked on the connection in the other thread,
// which then fails; the socket is closed once no thread uses it any more.
//
// Failures are thrown as the classes of platform/IdExceptions.h. Time-outs are in milliseconds;
// a time-out of 0 or below waits without limit.
class TIdTCPClient : public TIdIOHandler {
public:
  // The resolver looks up host names (tests put a stand-in in place of the system's).
  explicit TIdTCPClient(THostResolver resolver = ::getaddrinfo);
  ~TIdTCPClient() override;
  TIdTCPClient(const TIdTCPClient&) = delete;
  TIdTCPClient& operator=(const TIdTCPClient&) = delete;

  std::u16string Host() const;
  void SetHost(const std::u16string& host);
  std::uint16_t Port() const noexcept { return FPort.load(); }
  void SetPort(std::uint16_t port) noexcept { FPort.store(port); }
  int ConnectTimeout() const noexcept { return FConnectTimeout.load(); }
  void SetConnectTimeout(int milliseconds) noexcept { FConnectTimeout.store(milliseconds); }
  int ReadTimeout() const noexcept { return FReadTimeout.load(); }
  void SetReadTimeout(int milliseconds) noexcept { FReadTimeout.store(milliseconds); }
  // Bounds how long a write may make no progress, so that a peer that stops reading cannot
  // hold a writing thread for ever.
  int WriteTimeout() const noexcept { return FWriteTimeout.load(); }
  void SetWriteTimeout(int milliseconds) noexcept { FWriteTimeout.store(milliseconds); }

  // Drops a connection that is still held, then connects, waiting at most the connect time-out
  // in all, name look-up included: EIdConnectTimeout, EIdResolveError, or EIdSocketError (for
  // example refused; EIdNotConnected after Abort). At most one name look-up is in flight: a
  // connect that gave up on a hanging one leaves it running for the next connect to wait for.
  void Connect();
  // False once either side has closed the connection, also while received bytes are unread;
  // a connection found closed by the peer is dropped here, its unread bytes with it.
  bool Connected();
  // Closes the connection without any goodbye to the peer; nothing happens when there is none.
  void Disconnect();
  // For the owner's stop: closes the connection, wakes a connect in progress, and makes every
  // later connect fail at once, so that no thread stays blocked on the client.
  void Abort();
  // Throws EIdConnClosedGracefully when the peer has closed the connection, whatever still
  // waits in the input buffer, and EIdNotConnected when there is no connection.
  void CheckForDisconnect();
  void InputBufferClear();

  void WriteBufferOpen() override;
  // Buffers the bytes while the write buffer is open, otherwise sends them at once.
  void Write(const TIdBytes& bytes) override;
  void WriteBufferFlush() override;
  void ReadBytes(TIdBytes& buffer, std::size_t count) override;

protected:
  // Called when a connect has succeeded, before the connection is stored; a seam for tests that
  // let a stop come in just there.
  virtual void SocketConnected() {}

private:
  class TConnection;

  // Connects to one resolved address and keeps the connection; the socket can be woken by Abort
  // meanwhile. False with the reason in error or timedOut.
  bool ConnectTo(const addrinfo& address, const std::optional<std::chrono::steady_clock::time_point>& deadline,
                 int& error, bool& timedOut);
  // The connection in use, or throws EIdNotConnected.
  std::shared_ptr<TConnection> RequireConnection() const;
  // Forgets the connection unless another one has replaced it meanwhile.
  void DropConnection(const std::shared_ptr<TConnection>& connection);
  void Send(const TIdBytes& bytes);

  THostLookup FHostLookup;
  mutable std::mutex FLock;  // guards FHost, FConnection, FConnecting and FAborted
  std::u16string FHost;
  std::shared_ptr<TConnection> FConnection;
  std::shared_ptr<TConnection> FConnecting;  // the socket of a connect in progress
  bool FAborted = false;
  std::atomic<std::uint16_t> FPort{0};
  std::atomic<int> FConnectTimeout{0};
  std::atomic<int> FReadTimeout{0};
  std::atomic<int> FWriteTimeout{60000};

  std::mutex FWriteBufferLock;  // guards the write buffer and its open flag
  bool FWriteBufferOpen = false;
  TIdBytes FWriteBuffer;
};
