#include "platform/TCPClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HostLookup.h"
#include "platform/IdExceptions.h"
#include "support/TestTcpServer.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

class TCPClientTest : public ::testing::Test {
protected:
  void ConnectClient(TTestTcpServer& server, const std::u16string& host = u"127.0.0.1") {
    Client.SetHost(host);
    Client.SetPort(server.Port());
    Client.SetConnectTimeout(10000);
    Client.SetReadTimeout(10000);
    Client.Connect();
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(Client.Connected());
  }

  TTestTcpServer Server;
  TIdTCPClient Client;
};

TEST_F(TCPClientTest, BufferedWritesLeaveOnFlushAndUnbufferedOnesAtOnce) {
  ConnectClient(Server);
  Client.WriteBufferOpen();
  Client.Write({1, 2});
  Client.Write({3});
  EXPECT_FALSE(Server.Receive(1, 50ms));  // still in the write buffer
  Client.WriteBufferFlush();
  EXPECT_EQ(Server.Receive(3), (TIdBytes{1, 2, 3}));
  Client.Write({4, 5});
  EXPECT_EQ(Server.Receive(2), (TIdBytes{4, 5}));
}

TEST_F(TCPClientTest, ReadsTakeExactCountsAndKeepBytesOfATimedOutRead) {
  ConnectClient(Server);
  Server.Send({1, 2, 3, 4, 5, 6, 7});
  TIdBytes buffer{9, 9, 9, 9, 9};
  Client.ReadBytes(buffer, 2);
  EXPECT_EQ(buffer, (TIdBytes{1, 2}));
  Client.SetReadTimeout(50);
  EXPECT_THROW(Client.ReadBytes(buffer, 6), EIdReadTimeout);  // 5 of 6 bytes are there
  Server.Send({8});
  Client.ReadBytes(buffer, 6);
  EXPECT_EQ(buffer, (TIdBytes{3, 4, 5, 6, 7, 8}));
}

TEST_F(TCPClientTest, AClearedInputBufferDropsBytesNotYetRead) {
  ConnectClient(Server);
  Server.Send({1, 2, 3});
  Client.SetReadTimeout(50);
  TIdBytes buffer;
  EXPECT_THROW(Client.ReadBytes(buffer, 4), EIdReadTimeout);
  Client.InputBufferClear();
  Server.Send({4, 5, 6, 7});
  Client.ReadBytes(buffer, 4);
  EXPECT_EQ(buffer, (TIdBytes{4, 5, 6, 7}));
}

TEST_F(TCPClientTest, APeerThatClosedCountsAsDownAlsoWithUnreadBytes) {
  ConnectClient(Server);
  Server.Send({1, 2, 3});
  Server.CloseConnection();
  EXPECT_TRUE(WaitUntil([&] {
    try {
      Client.CheckForDisconnect();
      return false;
    } catch (const EIdConnClosedGracefully&) {
      return true;
    }
  }));
  EXPECT_FALSE(Client.Connected());
  TIdBytes buffer;
  EXPECT_THROW(Client.ReadBytes(buffer, 1), EIdNotConnected);
  EXPECT_THROW(Client.CheckForDisconnect(), EIdNotConnected);
}

TEST_F(TCPClientTest, ConnectedQueryNoticesAClosedPeer) {
  ConnectClient(Server);
  Server.Send({1});
  Server.CloseConnection();
  EXPECT_TRUE(WaitUntil([&] { return !Client.Connected(); }));
}

TEST_F(TCPClientTest, AReadOfAClosedConnectionFailsAsClosedGracefully) {
  ConnectClient(Server);
  Server.CloseConnection();
  TIdBytes buffer;
  EXPECT_THROW(Client.ReadBytes(buffer, 1), EIdConnClosedGracefully);
}

TEST_F(TCPClientTest, DisconnectClosesTheSocketAndWakesABlockedReaderInAnotherThread) {
  ConnectClient(Server);
  Client.SetReadTimeout(0);  // a read without limit
  std::thread reader([this] {
    TIdBytes buffer;
    EXPECT_THROW(Client.ReadBytes(buffer, 1), EIdNotConnected);
  });
  std::this_thread::sleep_for(20ms);  // let the reader block; the test holds either way
  Client.Disconnect();
  reader.join();
  EXPECT_FALSE(Client.Connected());
  EXPECT_TRUE(Server.WaitForClientClose());
  EXPECT_THROW(Client.Write({1}), EIdNotConnected);
  Client.Disconnect();  // nothing to do a second time
}

TEST_F(TCPClientTest, ConnectReplacesTheConnectionInHand) {
  ConnectClient(Server);
  Client.Connect();
  EXPECT_TRUE(Server.WaitForClientClose());
  ASSERT_TRUE(Server.Accept());
  Client.Write({7});
  EXPECT_EQ(Server.Receive(1), TIdBytes{7});
}

TEST_F(TCPClientTest, HostNamesResolveToIPv4AndIPv6) {
  ConnectClient(Server, u"localhost");
  std::unique_ptr<TTestTcpServer> server6;
  try {
    server6 = std::make_unique<TTestTcpServer>(TTestTcpServer::TFamily::IPv6);
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  ConnectClient(*server6, u"::1");
  Client.Write({6});
  EXPECT_EQ(server6->Receive(1), TIdBytes{6});
}

TEST_F(TCPClientTest, ConnectFailuresHaveTheirOwnClasses) {
  Client.SetConnectTimeout(10000);
  Client.SetPort(Server.Port());
  Server.StopListening();
  Client.SetHost(u"127.0.0.1");
  try {
    Client.Connect();
    ADD_FAILURE() << "a refused connect succeeded";
  } catch (const EIdSocketError& failure) {
    // on one line, as it ends up inside a log line
    EXPECT_EQ(failure.Message(), u"Socket Error # 111: Connection refused");
  }
  EXPECT_FALSE(Client.Connected());

  Client.SetHost(u"");
  EXPECT_THROW(Client.Connect(), EIdResolveError);
}

// A listener whose accept queue is full: further connection requests stay unanswered. Filling
// it ends with a connect that timed out.
class TFullListener {
public:
  TFullListener() {
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(FListener, 0) != 0) {
      return;
    }
    ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    for (int i = 0; i < 8 && !FFull; ++i) {
      auto client = std::make_unique<TIdTCPClient>();
      client->SetHost(u"127.0.0.1");
      client->SetPort(FPort);
      client->SetConnectTimeout(200);
      try {
        client->Connect();
        FFillers.push_back(std::move(client));
      } catch (const EIdConnectTimeout&) {
        FFull = true;
      }
    }
  }
  ~TFullListener() { ::close(FListener); }
  TFullListener(const TFullListener&) = delete;
  TFullListener& operator=(const TFullListener&) = delete;

  // True once a connect to it went unanswered until its time-out.
  bool Full() const noexcept { return FFull; }
  std::uint16_t Port() const noexcept { return FPort; }

private:
  int FListener = -1;
  std::uint16_t FPort = 0;
  bool FFull = false;
  std::vector<std::unique_ptr<TIdTCPClient>> FFillers;
};

TEST_F(TCPClientTest, ANeverAnsweredConnectEndsAfterTheConnectTimeout) {
  const TFullListener listener;
  EXPECT_TRUE(listener.Full());
}

// The owner's stop must not wait for the connect time-out: Abort wakes the connect, and every
// later connect fails at once.
TEST_F(TCPClientTest, AbortWakesAConnectInProgressAndRefusesLaterOnes) {
  const TFullListener listener;
  ASSERT_TRUE(listener.Full());
  Client.SetHost(u"127.0.0.1");
  Client.SetPort(listener.Port());
  Client.SetConnectTimeout(60000);
  const auto begin = std::chrono::steady_clock::now();
  std::thread connecting([&] { EXPECT_THROW(Client.Connect(), EIdNotConnected); });
  std::this_thread::sleep_for(100ms);  // let the connect block; the test holds either way
  Client.Abort();
  connecting.join();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);

  Client.SetPort(Server.Port());
  EXPECT_THROW(Client.Connect(), EIdNotConnected);
  EXPECT_FALSE(Server.Accept(100ms));
}

// A gate that test threads wait at until the test opens it (or 10 s pass, so that a failing
// test cannot hang).
class TGate {
public:
  // Counts the thread in, and out again once the gate is open.
  void Pass() {
    std::unique_lock<std::mutex> lock(FLock);
    ++FWaiting;
    FChanged.notify_all();
    FChanged.wait_for(lock, 10s, [this] { return FOpen; });
    --FWaiting;
    FChanged.notify_all();
  }
  void Open() {
    std::lock_guard<std::mutex> lock(FLock);
    FOpen = true;
    FChanged.notify_all();
  }
  bool WaitForWaiting(int count) {
    std::unique_lock<std::mutex> lock(FLock);
    return FChanged.wait_for(lock, 10s, [&] { return FWaiting == count; });
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FOpen = false;
  int FWaiting = 0;
};

// A resolver that hangs until the test lets it answer, then finds the loopback address; it
// counts its calls. Helper threads may outlive the test's client, so the state is shared.
struct THangingResolver {
  struct TState {
    TGate Gate;
    std::atomic<int> Calls{0};
  };
  std::shared_ptr<TState> State = std::make_shared<TState>();

  THostResolver Resolver() const {
    return [state = State](const char*, const char* port, const addrinfo* hints, addrinfo** found) {
      ++state->Calls;
      state->Gate.Pass();
      return ::getaddrinfo("127.0.0.1", port, hints, found);
    };
  }
  // Lets every helper thread end before the test does.
  ~THangingResolver() {
    State->Gate.Open();
    State->Gate.WaitForWaiting(0);
  }
};

// A resolver that does not answer for longer than the connect time-out must not gain a helper
// thread with every connect: later connects, to that name or another, wait for the one look-up
// in flight, and one that still waits when it answers takes its addresses. No connect and no
// stop waits for it beyond its own time-out.
TEST_F(TCPClientTest, AHangingNameLookUpIsTheOnlyOneInFlightAndLaterConnectsShareIt) {
  const THangingResolver resolver;
  auto client = std::make_unique<TIdTCPClient>(resolver.Resolver());
  client->SetHost(u"tessaron.invalid");
  client->SetPort(Server.Port());
  client->SetConnectTimeout(50);
  for (int attempt = 0; attempt < 20; ++attempt) {
    EXPECT_THROW(client->Connect(), EIdConnectTimeout);
  }
  client->SetHost(u"other.invalid");
  EXPECT_THROW(client->Connect(), EIdConnectTimeout);
  EXPECT_EQ(resolver.State->Calls.load(), 1);

  client->SetHost(u"tessaron.invalid");
  client->SetConnectTimeout(10000);
  std::thread connecting([&] { EXPECT_NO_THROW(client->Connect()); });
  std::this_thread::sleep_for(50ms);  // let the connect wait; the test holds either way
  resolver.State->Gate.Open();
  connecting.join();
  EXPECT_TRUE(Server.Accept());
  EXPECT_EQ(resolver.State->Calls.load(), 1);
}

TEST_F(TCPClientTest, ClientGoesWithoutWaitingForAHangingLookUp) {
  const THangingResolver resolver;
  auto client = std::make_unique<TIdTCPClient>(resolver.Resolver());
  client->SetHost(u"tessaron.invalid");
  client->SetConnectTimeout(50);
  EXPECT_THROW(client->Connect(), EIdConnectTimeout);
  ASSERT_TRUE(resolver.State->Gate.WaitForWaiting(1));
  const auto begin = std::chrono::steady_clock::now();
  client.reset();  // the helper thread still hangs in the resolver
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
}

// A client that holds each connect between its success and the store of the connection.
class TConnectPausingClient : public TIdTCPClient {
public:
  TGate Gate;

protected:
  void SocketConnected() override { Gate.Pass(); }
};

// A stop that comes in between the connect's success and the store of the new connection still
// wins: the connect fails and nothing is left open for the first read to wait on.
TEST_F(TCPClientTest, AStopJustBeforeTheConnectionIsStoredWins) {
  TConnectPausingClient client;
  client.SetHost(u"127.0.0.1");
  client.SetPort(Server.Port());
  client.SetConnectTimeout(10000);
  std::thread connecting([&] { EXPECT_THROW(client.Connect(), EIdNotConnected); });
  ASSERT_TRUE(client.Gate.WaitForWaiting(1));
  client.Abort();
  client.Gate.Open();
  connecting.join();
  EXPECT_FALSE(client.Connected());
  ASSERT_TRUE(Server.Accept());
  EXPECT_TRUE(Server.WaitForClientClose());
}

TEST_F(TCPClientTest, AWriteThatMakesNoProgressTimesOutOrEndsAtADisconnect) {
  ConnectClient(Server);
  const TIdBytes large(64 * 1024 * 1024, 0x5A);  // far more than the socket buffers hold
  Client.SetWriteTimeout(100);
  EXPECT_THROW(Client.Write(large), EIdWriteTimeout);

  ConnectClient(Server);
  Client.SetWriteTimeout(0);  // a write without limit
  std::thread writer([&] { EXPECT_THROW(Client.Write(large), EIdSocketError); });
  std::this_thread::sleep_for(20ms);  // let the writer block; the test holds either way
  Client.Disconnect();
  writer.join();
}

}  // namespace
