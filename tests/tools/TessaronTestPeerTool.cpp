// A stand-alone test Tessaron for scripts that run the whole client (the README's screenshot):
// it waits for the client on the given address and the Tessaron's port, does the handshake,
// asks for the user details of one print job and prints the answer.
//
//   tessaron_test_peer <IPv4 address> <document name> [seconds]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/TextConversion.h"
#include "support/UserDetailsExchange.h"

namespace {

constexpr std::uint16_t TessaronPort = 10049;
constexpr std::int32_t PrintJobID = 4711;

int Serve(const std::string& address, const std::u16string& documentName, std::chrono::seconds deadline) {
  TTessaronTestPeer peer(address, TessaronPort);
  std::printf("peer: listening on %s:%u\n", address.c_str(), TessaronPort);
  std::fflush(stdout);
  if (!peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(7), deadline)) {
    std::printf("peer: no client came\n");
    return 1;
  }
  SendUserDetailsRequired(peer, PrintJobID, documentName);
  std::printf("peer: asked for the user details of print job %d\n", PrintJobID);
  std::fflush(stdout);
  const std::optional<TUserDetailsAnswer> answer = ReceiveUserDetailsAnswer(peer, deadline);
  if (!answer) {
    std::printf("peer: no answer\n");
    return 1;
  }
  std::printf("peer: answer for print job %d: tag data \"%s\", cancel %d\n", answer->PrintJobID,
              Utf16ToUtf8(answer->TagData).c_str(), answer->Cancel ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <IPv4 address> <document name> [seconds]\n", argv[0]);
    return 2;
  }
  const std::chrono::seconds deadline(argc > 3 ? std::atoi(argv[3]) : 60);
  try {
    return Serve(argv[1], Utf8ToUtf16(argv[2]), deadline);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "peer: %s\n", failure.what());
    return 1;
  }
}
