/*
 * Turns POSIX sockets into a one-connection TCP server for tests. The constructors bind a
 * port-holder socket, which only reserves the port and never listens, then call Listen. Listen
 * binds a second socket to the same port and listens on it, so StopListening can close that socket
 * while the port stays taken. Accept, Receive and WaitForClientClose all wait through WaitReadable
 * against a steady-clock deadline. Failing system calls throw std::runtime_error.
 */
#include "support/TestTcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

// The message reads errno, so callers must not make another system call between the failing one
// and this.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("test server: " + what + ": " + std::strerror(errno));
}

// True when the socket became readable before the deadline.
bool WaitReadable(int fd, TClock::time_point deadline) {
  for (;;) {
    // The time left is recomputed on each pass, so a poll interrupted by EINTR resumes with only
    // what remains. The cast truncates: 0.9 ms left gives 0 and counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) {
      return false;
    }
    pollfd entry{fd, POLLIN, 0};
    const int result = ::poll(&entry, 1, static_cast<int>(left));
    // A hang-up or error also counts as readable, so the following recv is what tells a closed
    // connection from data.
    if (result > 0) {
      return true;
    }
    if (result < 0 && errno != EINTR) {
      Fail("poll");
    }
  }
}

}  // namespace

// FPort starts at 0, so the first bind takes an ephemeral port. BoundSocket stores the real port,
// and Listen then binds that same port.
TTestTcpServer::TTestTcpServer(TFamily family) : FFamily(family), FIPv4Address(INADDR_LOOPBACK) {
  FPortHolder = BoundSocket();
  Listen();
}

TTestTcpServer::TTestTcpServer(const std::string& ipv4Address, std::uint16_t port)
    : FFamily(TFamily::IPv4), FIPv4Address(0), FPort(port) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, ipv4Address.c_str(), &parsed) != 1) {
    throw std::runtime_error("test server: not an IPv4 address: " + ipv4Address);
  }
  // Kept in host byte order; BoundSocket turns it back with htonl.
  FIPv4Address = ntohl(parsed.s_addr);
  FPortHolder = BoundSocket();
  Listen();
}

// The connection goes first, then the listener, then the holder that kept the port reserved.
TTestTcpServer::~TTestTcpServer() {
  CloseConnection();
  StopListening();
  ::close(FPortHolder);
}

// A socket bound to the server's port (an ephemeral one at first), shared with the port holder.
int TTestTcpServer::BoundSocket() {
  const bool ipv6 = FFamily == TFamily::IPv6;
  const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Fail("socket");
  }
  // Both sockets on the port set SO_REUSEADDR before binding.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_storage address{};
  socklen_t length = 0;
  if (ipv6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    v6.sin6_port = htons(FPort);
    length = sizeof(v6);
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(FIPv4Address);
    v4.sin_port = htons(FPort);
    length = sizeof(v4);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    // close may overwrite errno, so the bind error is saved and restored for Fail's message.
    const int error = errno;
    ::close(fd);
    errno = error;
    Fail("bind to port " + std::to_string(FPort));
  }
  // Reads back the bound port. With FPort 0 the kernel picks one, for example 43817, and every
  // later bind reuses it.
  length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  FPort = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<sockaddr_in&>(address).sin_port);
  return fd;
}

void TTestTcpServer::Listen() {
  if (FListener >= 0) {
    return;
  }
  FListener = BoundSocket();
  if (::listen(FListener, 16) != 0) {
    Fail("listen on port " + std::to_string(FPort));
  }
}

void TTestTcpServer::StopListening() {
  if (FListener >= 0) {
    ::close(FListener);
    FListener = -1;
  }
}

bool TTestTcpServer::Accept(std::chrono::milliseconds deadline) {
  // The connection in hand is dropped even when no new one arrives.
  CloseConnection();
  if (FListener < 0 || !WaitReadable(FListener, TClock::now() + deadline)) {
    return false;
  }
  FConnection = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
  if (FConnection < 0) {
    Fail("accept");
  }
  return true;
}

void TTestTcpServer::Send(const TIdBytes& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a write to a closed client fail with an error, which throws, rather than
    // raising SIGPIPE. The loop also covers partial writes.
    const ssize_t written = ::send(FConnection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail("send");
    }
    sent += static_cast<std::size_t>(written);
  }
}

std::optional<TIdBytes> TTestTcpServer::Receive(std::size_t count, std::chrono::milliseconds deadline) {
  const auto until = TClock::now() + deadline;
  TIdBytes bytes(count);
  std::size_t received = 0;
  while (received < count) {
    if (FConnection < 0 || !WaitReadable(FConnection, until)) {
      return std::nullopt;
    }
    const ssize_t read = ::recv(FConnection, bytes.data() + received, count - received, 0);
    // recv returning 0 is an orderly close; any bytes already gathered are discarded.
    if (read <= 0) {
      if (read < 0 && errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    received += static_cast<std::size_t>(read);
  }
  return bytes;
}

bool TTestTcpServer::WaitForClientClose(std::chrono::milliseconds deadline) {
  const auto until = TClock::now() + deadline;
  std::uint8_t chunk[4096];
  while (FConnection >= 0 && WaitReadable(FConnection, until)) {
    const ssize_t read = ::recv(FConnection, chunk, sizeof(chunk), 0);
    // An end of stream or a real error both count as closed. Positive reads are dropped, and the
    // wait goes on.
    if (read == 0 || (read < 0 && errno != EINTR)) {
      return true;
    }
  }
  return false;
}

void TTestTcpServer::CloseConnection() {
  if (FConnection >= 0) {
    ::close(FConnection);
    FConnection = -1;
  }
}
