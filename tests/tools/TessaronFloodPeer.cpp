// A misbehaving test Tessaron for measuring the client under a flood of bad commands: it waits
// for the client on the given address and the Tessaron's port, does the handshake and then sends
// user-details requests too short to parse, each with another print job, as fast as the link
// takes them, for the given seconds. Every one of them makes the client log an error.
//
//   tessaron_flood_peer <IPv4 address> <seconds>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "support/TessaronTestPeer.h"

namespace {

constexpr std::uint16_t TessaronPort = 10049;

int Flood(const std::string& address, std::chrono::seconds duration) {
  TTessaronTestPeer peer(address, TessaronPort);
  std::printf("peer: listening on %s:%u\n", address.c_str(), TessaronPort);
  std::fflush(stdout);
  if (!peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(9), std::chrono::seconds(60))) {
    std::printf("peer: no client came\n");
    return 1;
  }
  TKolvexClientPacketHeader header;
  header.Command = 1009;  // wants a print job and a document name; gets the print job only
  header.Size = 4;
  header.HeaderSize = 8;
  TIdBytes payload(4);
  const auto until = std::chrono::steady_clock::now() + duration;
  std::int64_t sent = 0;
  while (std::chrono::steady_clock::now() < until) {
    SetInteger(payload, 0, static_cast<std::int32_t>(sent));
    peer.SendFrame(header, payload);
    ++sent;
  }
  std::printf("peer: sent %lld bad commands\n", static_cast<long long>(sent));
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <IPv4 address> <seconds>\n", argv[0]);
    return 2;
  }
  try {
    return Flood(argv[1], std::chrono::seconds(std::atoi(argv[2])));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "peer: %s\n", failure.what());
    return 1;
  }
}
