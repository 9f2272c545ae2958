#include "platform/TCPClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "platform/HostLookup.h"
#include "platform/IdExceptions.h"
#include "platform/TextConversion.h"

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void ThrowSocketError(int error) { throw EIdSocketError(error, SystemErrorText(error)); }

// No deadline for a time-out of 0 or below.
std::optional<TClock::time_point> DeadlineAfter(int milliseconds) {
  if (milliseconds <= 0) {
    return std::nullopt;
  }
  return TClock::now() + std::chrono::milliseconds(milliseconds);
}

// Waits for the events until the deadline; returns the events that came, 0 on a time-out.
short PollUntil(int fd, short events, const std::optional<TClock::time_point>& deadline) {
  for (;;) {
    int wait = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - TClock::now()).count();
      wait = static_cast<int>(std::clamp<long long>(left, 0, 1000 * 60 * 60));
    }
    pollfd entry{fd, events, 0};
    const int result = ::poll(&entry, 1, wait);
    if (result > 0) {
      return entry.revents;
    }
    if (result == 0) {
      if (wait == 0 || (deadline && TClock::now() >= *deadline)) {
        return 0;
      }
      continue;
    }
    if (errno != EINTR) {
      ThrowSocketError(errno);
    }
  }
}

// A new non-blocking socket for the address, or -1 with the reason in error.
int OpenSocket(const addrinfo& address, int& error) {
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) {
    error = errno;
  }
  return fd;
}

// Connects the socket within the deadline; false with the reason in error or timedOut.
bool ConnectSocket(int fd, const addrinfo& address, const std::optional<TClock::time_point>& deadline, int& error,
                   bool& timedOut) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error != EINPROGRESS) {
      return false;
    }
    if (PollUntil(fd, POLLOUT, deadline) == 0) {
      timedOut = true;
      return false;
    }
    int result = 0;
    socklen_t length = sizeof(result);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0) {
      error = errno;
      return false;
    }
    if (result != 0) {
      error = result;
      return false;
    }
  }
  // A frame leaves in two small writes (header block, then payload); without this the second
  // would wait for the acknowledgement of the first.
  const int noDelay = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
  return true;
}

}  // namespace

// One socket and the bytes received on it that no read has taken yet. The socket is closed
// when the last thread that uses it lets go of it.
class TIdTCPClient::TConnection {
public:
  explicit TConnection(int fd) : FFd(fd) {}
  ~TConnection() { ::close(FFd); }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  int Fd() const noexcept { return FFd; }

  // Ends the connection in both directions and wakes every thread blocked on it.
  void Shutdown() {
    if (!FClosedLocally.exchange(true)) {
      ::shutdown(FFd, SHUT_RDWR);
    }
  }
  bool ClosedLocally() const noexcept { return FClosedLocally.load(); }

  // True once the peer has closed its side or the connection broke, even with unread bytes.
  bool PeerClosed() {
    if (FPeerClosed.load()) {
      return true;
    }
    pollfd entry{FFd, POLLRDHUP, 0};
    if (::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      FPeerClosed.store(true);
    }
    return FPeerClosed.load();
  }
  void MarkPeerClosed() noexcept { FPeerClosed.store(true); }

  // Moves count buffered bytes into buffer when that many are there.
  bool TakeBuffered(TIdBytes& buffer, std::size_t count) {
    std::lock_guard<std::mutex> lock(FBufferLock);
    if (FInputBuffer.size() < count) {
      return false;
    }
    const auto end = FInputBuffer.begin() + static_cast<std::ptrdiff_t>(count);
    buffer.assign(FInputBuffer.begin(), end);
    FInputBuffer.erase(FInputBuffer.begin(), end);
    return true;
  }
  void AppendBuffered(const std::uint8_t* bytes, std::size_t count) {
    std::lock_guard<std::mutex> lock(FBufferLock);
    FInputBuffer.insert(FInputBuffer.end(), bytes, bytes + count);
  }
  void ClearBuffered() {
    std::lock_guard<std::mutex> lock(FBufferLock);
    FInputBuffer.clear();
  }

private:
  const int FFd;
  std::atomic<bool> FClosedLocally{false};
  std::atomic<bool> FPeerClosed{false};
  std::mutex FBufferLock;
  TIdBytes FInputBuffer;
};

TIdTCPClient::TIdTCPClient(THostResolver resolver) : FHostLookup(std::move(resolver)) {}

TIdTCPClient::~TIdTCPClient() { Disconnect(); }

std::u16string TIdTCPClient::Host() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FHost;
}

void TIdTCPClient::SetHost(const std::u16string& host) {
  std::lock_guard<std::mutex> lock(FLock);
  FHost = host;
}

void TIdTCPClient::Connect() {
  Disconnect();
  const auto deadline = DeadlineAfter(ConnectTimeout());
  const std::u16string host = Host();
  const TAddressList addresses = FHostLookup.LookUp(host, std::to_string(Port()), deadline, [this] {
    std::lock_guard<std::mutex> lock(FLock);
    return FAborted;
  });

  int error = ECONNREFUSED;
  bool timedOut = false;
  for (const addrinfo* address = addresses.get(); address != nullptr && !timedOut; address = address->ai_next) {
    if (ConnectTo(*address, deadline, error, timedOut)) {
      return;
    }
  }
  if (timedOut) {
    throw EIdConnectTimeout();
  }
  ThrowSocketError(error);
}

// The socket is known to the client while it connects, so that Abort can shut it down and so
// wake the wait for the connection. The connection is stored under the same lock that checks for
// an Abort: a stop that comes at any moment finds either the socket to shut down or the flag.
bool TIdTCPClient::ConnectTo(const addrinfo& address, const std::optional<TClock::time_point>& deadline, int& error,
                             bool& timedOut) {
  const int fd = OpenSocket(address, error);
  if (fd < 0) {
    return false;
  }
  auto connection = std::make_shared<TConnection>(fd);
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FAborted) {
      throw EIdNotConnected();
    }
    FConnecting = connection;
  }
  const bool connected = ConnectSocket(fd, address, deadline, error, timedOut);
  if (connected) {
    SocketConnected();
  }
  std::lock_guard<std::mutex> lock(FLock);
  FConnecting.reset();
  if (FAborted || connection->ClosedLocally()) {
    throw EIdNotConnected();  // the connection closes as it goes out of scope
  }
  if (connected) {
    FConnection = std::move(connection);
  }
  return connected;
}

bool TIdTCPClient::Connected() {
  std::shared_ptr<TConnection> connection;
  {
    std::lock_guard<std::mutex> lock(FLock);
    connection = FConnection;
  }
  if (!connection) {
    return false;
  }
  if (connection->PeerClosed()) {
    DropConnection(connection);
    return false;
  }
  return true;
}

void TIdTCPClient::Disconnect() {
  std::shared_ptr<TConnection> connection;
  {
    std::lock_guard<std::mutex> lock(FLock);
    connection = std::move(FConnection);
  }
  if (connection) {
    connection->Shutdown();
  }
}

void TIdTCPClient::Abort() {
  std::shared_ptr<TConnection> connecting;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FAborted = true;
    connecting = FConnecting;
  }
  if (connecting) {
    connecting->Shutdown();
  }
  Disconnect();
}

void TIdTCPClient::CheckForDisconnect() {
  const auto connection = RequireConnection();
  if (connection->PeerClosed()) {
    DropConnection(connection);
    throw EIdConnClosedGracefully();
  }
}

void TIdTCPClient::InputBufferClear() {
  std::shared_ptr<TConnection> connection;
  {
    std::lock_guard<std::mutex> lock(FLock);
    connection = FConnection;
  }
  if (connection) {
    connection->ClearBuffered();
  }
}

void TIdTCPClient::WriteBufferOpen() {
  std::lock_guard<std::mutex> lock(FWriteBufferLock);
  FWriteBuffer.clear();
  FWriteBufferOpen = true;
}

void TIdTCPClient::Write(const TIdBytes& bytes) {
  {
    std::lock_guard<std::mutex> lock(FWriteBufferLock);
    if (FWriteBufferOpen) {
      FWriteBuffer.insert(FWriteBuffer.end(), bytes.begin(), bytes.end());
      return;
    }
  }
  Send(bytes);
}

void TIdTCPClient::WriteBufferFlush() {
  TIdBytes pending;
  {
    std::lock_guard<std::mutex> lock(FWriteBufferLock);
    pending.swap(FWriteBuffer);
    FWriteBufferOpen = false;
  }
  if (!pending.empty()) {
    Send(pending);
  }
}

void TIdTCPClient::ReadBytes(TIdBytes& buffer, std::size_t count) {
  const auto connection = RequireConnection();
  const auto deadline = DeadlineAfter(ReadTimeout());
  std::uint8_t chunk[16 * 1024];
  while (!connection->TakeBuffered(buffer, count)) {
    if (connection->ClosedLocally()) {
      throw EIdNotConnected();
    }
    if (PollUntil(connection->Fd(), POLLIN, deadline) == 0) {
      throw EIdReadTimeout();
    }
    const ssize_t received = ::recv(connection->Fd(), chunk, sizeof(chunk), MSG_DONTWAIT);
    const int error = errno;
    if (received > 0) {
      connection->AppendBuffered(chunk, static_cast<std::size_t>(received));
    } else if (received == 0) {
      if (connection->ClosedLocally()) {
        throw EIdNotConnected();
      }
      connection->MarkPeerClosed();
      throw EIdConnClosedGracefully();
    } else if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
      ThrowSocketError(error);
    }
  }
}

std::shared_ptr<TIdTCPClient::TConnection> TIdTCPClient::RequireConnection() const {
  std::lock_guard<std::mutex> lock(FLock);
  if (!FConnection) {
    throw EIdNotConnected();
  }
  return FConnection;
}

void TIdTCPClient::DropConnection(const std::shared_ptr<TConnection>& connection) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FConnection == connection) {
      FConnection.reset();
    }
  }
  connection->Shutdown();
}

void TIdTCPClient::Send(const TIdBytes& bytes) {
  const auto connection = RequireConnection();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = ::send(connection->Fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    const int error = errno;
    if (written >= 0) {
      sent += static_cast<std::size_t>(written);
      continue;
    }
    if (connection->ClosedLocally()) {
      throw EIdNotConnected();
    }
    if (error == EAGAIN || error == EWOULDBLOCK) {
      if (PollUntil(connection->Fd(), POLLOUT, DeadlineAfter(WriteTimeout())) == 0) {
        throw EIdWriteTimeout();
      }
    } else if (error != EINTR) {
      ThrowSocketError(error);
    }
  }
}
