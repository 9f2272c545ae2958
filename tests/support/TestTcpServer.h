#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/KolvexBytes.h"

// A plain TCP server for tests, on 127.0.0.1 (or ::1) and an ephemeral port, serving one
// connection at a time. Every wait has a deadline, so a test that expects something that never
// comes fails instead of hanging. Failures of the server itself throw std::runtime_error.
class TTestTcpServer {
public:
  enum class TFamily { IPv4, IPv6 };
  static constexpr std::chrono::milliseconds DefaultDeadline{10000};

  explicit TTestTcpServer(TFamily family = TFamily::IPv4);
  // On a given IPv4 address and port, for tests of the whole program, which always connects to
  // the Tessaron's own port: an address of its own in 127.0.0.0/8 keeps parallel runs apart.
  TTestTcpServer(const std::string& ipv4Address, std::uint16_t port);
  ~TTestTcpServer();
  TTestTcpServer(const TTestTcpServer&) = delete;
  TTestTcpServer& operator=(const TTestTcpServer&) = delete;

  std::uint16_t Port() const noexcept { return FPort; }

  // Closes the listening socket, so that connects are refused, and listens again on the same
  // port; both keep the connection in hand. The port stays reserved meanwhile, so that no other
  // socket (not even the client's own end of a connect) can take it.
  void StopListening();
  void Listen();

  // Takes the next connection (closing the one in hand); false when none came in time.
  bool Accept(std::chrono::milliseconds deadline = DefaultDeadline);
  bool HasConnection() const noexcept { return FConnection >= 0; }

  void Send(const TIdBytes& bytes);
  // Exactly count bytes, or nothing when they did not all arrive in time or the client closed.
  std::optional<TIdBytes> Receive(std::size_t count, std::chrono::milliseconds deadline = DefaultDeadline);
  // True once the client has closed the connection in hand; bytes still arriving are dropped.
  bool WaitForClientClose(std::chrono::milliseconds deadline = DefaultDeadline);
  void CloseConnection();

private:
  int BoundSocket();

  const TFamily FFamily;
  std::uint32_t FIPv4Address;  // host byte order
  std::uint16_t FPort = 0;
  int FPortHolder = -1;  // bound, never listening
  int FListener = -1;
  int FConnection = -1;
};
