// The Tessaron's side of scripts/measure: waits for the client on the given address and the
// Tessaron's port, reports when the handshake is done, keeps the link up and idle for a while,
// then asks for the user details of one print job after another and measures how long each
// answer takes; then it keeps the link up until the client ends it. Times are printed as milliseconds of the system clock, so that the script can
// set them against the moment it started the client.
//
//   tessaron_measure_peer <IPv4 address> <idle seconds> <requests>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "support/UserDetailsExchange.h"

namespace {

constexpr std::uint16_t TessaronPort = 10049;
constexpr std::chrono::seconds AnswerDeadline{10};

long long WallClockMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Say(const char* format, auto... values) {
  std::printf(format, values...);
  std::printf("\n");
  std::fflush(stdout);
}

int Measure(const std::string& address, std::chrono::seconds idle, int requests) {
  TTessaronTestPeer peer(address, TessaronPort);
  Say("listening");
  if (!peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(7), std::chrono::seconds(60))) {
    Say("no client came");
    return 1;
  }
  Say("handshake-done %lld", WallClockMilliseconds());

  Say("idle-start");
  std::this_thread::sleep_for(idle);
  Say("idle-end");

  std::vector<double> latencies;
  for (std::int32_t printJobID = 1; printJobID <= requests; ++printJobID) {
    const auto asked = std::chrono::steady_clock::now();
    SendUserDetailsRequired(peer, printJobID, u"Measured document.pdf");
    // Keep-alives that waited through the idle time are skipped on the way.
    const auto answer = ReceiveUserDetailsAnswer(peer, AnswerDeadline);
    if (!answer || answer->PrintJobID != printJobID) {
      Say("no answer for print job %d", printJobID);
      return 1;
    }
    const std::chrono::duration<double, std::milli> latency = std::chrono::steady_clock::now() - asked;
    latencies.push_back(latency.count());
    Say("answer %d after %.1f ms", printJobID, latency.count());
  }
  std::sort(latencies.begin(), latencies.end());
  const std::size_t middle = latencies.size() / 2;
  const double median = latencies.size() % 2 ? latencies[middle] : (latencies[middle - 1] + latencies[middle]) / 2;
  Say("latency-median %.1f", median);
  Say("latency-max %.1f", latencies.back());
  Say("done");
  // The link stays up and idle, so that the script can measure how the client stops.
  peer.WaitForClientClose(AnswerDeadline);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <IPv4 address> <idle seconds> <requests>\n", argv[0]);
    return 2;
  }
  const int requests = std::atoi(argv[3]);
  if (requests < 1) {
    std::fprintf(stderr, "requests must be 1 or more\n");
    return 2;
  }
  try {
    return Measure(argv[1], std::chrono::seconds(std::atoi(argv[2])), requests);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "peer: %s\n", failure.what());
    return 1;
  }
}
