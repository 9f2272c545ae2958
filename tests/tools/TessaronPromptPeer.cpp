// A test Tessaron that asks for user details when it is told to, for scripts that measure the
// whole client before and while a prompt waits (scripts/measure-desktop). It waits for the client
// on the given address and the Tessaron's port, does the handshake and reports it, then reads
// commands from standard input, one a line:
//
//   ask    sends one user-details request (command 1009) and reports "asked"
//   check  reports "link-up" while the connection of the handshake is still open, else "link-lost"
//
// and ends with its input. It never answers the client's own commands (keep-alives and the like);
// they are read only to see the connection, and dropped.
//
//   tessaron_prompt_peer <IPv4 address>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "support/UserDetailsExchange.h"

namespace {

constexpr std::uint16_t TessaronPort = 10049;
constexpr std::int32_t PrintJobID = 1;
// Long enough for a closed connection's end to be read, short enough for the script to wait on.
constexpr std::chrono::milliseconds LinkCheckTime{200};

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

int Serve(const std::string& address) {
  TTessaronTestPeer peer(address, TessaronPort);
  Say("listening");
  if (!peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(7), std::chrono::seconds(60))) {
    Say("no client came");
    return 1;
  }
  Say("handshake-done");
  for (std::string command; std::getline(std::cin, command);) {
    if (command == "ask") {
      SendUserDetailsRequired(peer, PrintJobID, u"Measured document.pdf");
      Say("asked");
    } else if (command == "check") {
      // A client that lost the link and came back would be on a connection of its own, which
      // this peer never accepts: only the first connection tells that the link stayed up.
      Say(peer.WaitForClientClose(LinkCheckTime) ? "link-lost" : "link-up");
    } else {
      std::fprintf(stderr, "peer: unknown command '%s'\n", command.c_str());
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <IPv4 address>\n", argv[0]);
    return 2;
  }
  try {
    return Serve(argv[1]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "peer: %s\n", failure.what());
    return 1;
  }
}
