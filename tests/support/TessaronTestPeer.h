#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "link/KolvexClientTypes.h"
#include "link/KolvexIPCrypt.h"
#include "platform/KolvexBytes.h"
#include "support/TestTcpServer.h"

// A stand-in for the Tessaron in tests: listens on 127.0.0.1 and an ephemeral port, does the
// server's side of the key handshake, decodes the frames the client writes and sends frames
// (well-formed or not) back. One connection at a time; every wait has a deadline.
//
//   TTessaronTestPeer peer;                       // client connects to 127.0.0.1:peer.Port()
//   auto handshake = peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(1));
//   auto identification = peer.ReceiveFrame();    // command 1
//   peer.SendFrame(header, payload);
//   peer.CloseConnection();
class TTessaronTestPeer {
public:
  using TDeadline = std::chrono::milliseconds;
  static constexpr TDeadline DefaultDeadline = TTestTcpServer::DefaultDeadline;

  // What the client sent during a handshake.
  struct THandshake {
    TIdBytes Greeting;     // the 8 plain bytes
    TAESDataBlock Proof;   // the proof block, decrypted with the session key
  };

  // One frame as the client wrote it, decrypted with the session key.
  struct TFrame {
    TKolvexClientPacketHeader Header;
    TIdBytes Blocks;  // the payload blocks, padding included
    // The first Size bytes of the blocks.
    TIdBytes Payload() const;
  };

  TTessaronTestPeer();
  // Listens on the given IPv4 address and port instead (see TTestTcpServer).
  TTessaronTestPeer(const std::string& ipv4Address, std::uint16_t port) : FServer(ipv4Address, port) {}

  std::uint16_t Port() const noexcept { return FServer.Port(); }

  // A session key that differs for every seed.
  static TAESDataBlock MakeKey(std::uint8_t seed);

  // Accepts the next connection and does the server side of the handshake: takes the greeting,
  // sends the session key encrypted with the pre-shared key, takes the proof. Nothing when no
  // connection or not all bytes came in time.
  std::optional<THandshake> AcceptAndHandshake(const TAESDataBlock& sessionKey, TDeadline deadline = DefaultDeadline);
  // The first half of it: accepts, takes the greeting and sends the session key; returns the
  // greeting. The test takes what the client writes next.
  std::optional<TIdBytes> AcceptAndSendKey(const TAESDataBlock& sessionKey, TDeadline deadline = DefaultDeadline);
  // Accepts the next connection and closes it before the session key.
  bool AcceptAndClose(TDeadline deadline = DefaultDeadline);
  // Accepts the next connection and leaves the handshake to the test.
  bool Accept(TDeadline deadline = DefaultDeadline) { return FServer.Accept(deadline); }
  // Refuses connections until Listen.
  void StopListening() { FServer.StopListening(); }
  void Listen() { FServer.Listen(); }

  // The next frame of the connection in hand; nothing when it did not come in time.
  std::optional<TFrame> ReceiveFrame(TDeadline deadline = DefaultDeadline);
  // Raw bytes as the client wrote them (for example the greeting of a handshake).
  std::optional<TIdBytes> ReceiveRaw(std::size_t count, TDeadline deadline = DefaultDeadline) {
    return FServer.Receive(count, deadline);
  }

  // The frame's bytes as they go on the wire, encrypted with the session key, payload padded
  // to whole blocks. Send a part of them for a partial frame.
  TIdBytes EncodeFrame(const TKolvexClientPacketHeader& header, const TIdBytes& payload) const;
  void SendFrame(const TKolvexClientPacketHeader& header, const TIdBytes& payload) {
    SendRaw(EncodeFrame(header, payload));
  }
  void SendRaw(const TIdBytes& bytes) { FServer.Send(bytes); }

  void CloseConnection() { FServer.CloseConnection(); }
  bool WaitForClientClose(TDeadline deadline = DefaultDeadline) { return FServer.WaitForClientClose(deadline); }

  // The key of the last handshake; SetSessionKey lets a test that did the handshake itself
  // decode what follows.
  const TAESDataBlock& SessionKey() const noexcept { return FSessionKey; }
  void SetSessionKey(const TAESDataBlock& key) { FSessionKey = key; }

private:
  TTestTcpServer FServer;
  TAESDataBlock FSessionKey{};
};
