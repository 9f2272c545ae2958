// The real program against a test Tessaron: HOME in a temporary folder, Qt's offscreen platform.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "settings/KolvexClientSettings.h"
#include "support/TemporaryHome.h"
#include "support/UserDetailsExchange.h"
#include "support/WaitUntil.h"

extern char** environ;

namespace {

constexpr std::uint16_t TessaronPort = 10049;

// The program always connects to the Tessaron's port; an address of its own in 127.0.0.0/8 keeps
// this test apart from anything else on the machine.
std::string RandomLoopbackAddress() {
  std::random_device random;
  std::uniform_int_distribution<int> byte(1, 254);
  return "127." + std::to_string(byte(random)) + "." + std::to_string(byte(random)) + "." + std::to_string(byte(random));
}

// The client as a child process, ended with SIGTERM at the latest when the test is over.
class TClientProcess {
public:
  TClientProcess(const std::string& home, const std::vector<std::string>& switches) {
    std::vector<std::string> arguments{KOLVEX_MINI_CLIENT_PATH};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    std::vector<std::string> environment{"HOME=" + home, "QT_QPA_PLATFORM=offscreen"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string entry(*variable);
      if (entry.rfind("HOME=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
        environment.push_back(entry);
      }
    }
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    if (posix_spawn(&FPid, arguments[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
      FPid = -1;
    }
  }

  ~TClientProcess() {
    if (FPid > 0 && !FStatus) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }

  bool Started() const { return FPid > 0; }

  // The exit status once the process has ended; nothing when it did not end in time.
  std::optional<int> SignalAndWait(int signalNumber) {
    ::kill(FPid, signalNumber);
    WaitUntil([this] {
      int status = 0;
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FStatus = status;
      }
      return FStatus.has_value();
    });
    return FStatus;
  }

private:
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
      pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
  }

  pid_t FPid = -1;
  std::optional<int> FStatus;
};

}  // namespace

TEST(KolvexMiniClient, AnswersAUserDetailsRequestWithTheStoredDetailsAndStopsOnSigterm) {
  TTemporaryHome home;
  TKolvexClientSettings& settings = GKolvexClientSettings();
  settings.SetAllowDetailsStorage(true);
  settings.SetKeepUserDetails(true);
  settings.SetDetailsPopupTimeout(300);
  settings.SetTagData(u"stored-tag");
  settings.SetTagPassword(u"stored-pw");
  settings.SaveSettings();
  FreeKolvexClientSettings();

  const std::string address = RandomLoopbackAddress();
  TTessaronTestPeer peer(address, TessaronPort);
  TClientProcess client(home.Path(), {"-server:" + address});
  ASSERT_TRUE(client.Started());

  ASSERT_TRUE(peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(3)));
  SendUserDetailsRequired(peer, 42, u"report.pdf");
  const auto asked = std::chrono::steady_clock::now();
  const std::optional<TUserDetailsAnswer> answer = ReceiveUserDetailsAnswer(peer, std::chrono::seconds(10));
  const auto answerTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->PrintJobID, 42);
  EXPECT_EQ(answer->TagData, u"stored-tag");
  EXPECT_EQ(answer->TagPassword, u"stored-pw");
  EXPECT_FALSE(answer->Cancel);
  // 300 ms time-out plus one poll of the window and one pass of the reaction thread; the bound
  // is loose so that a busy machine does not fail the test.
  EXPECT_LT(answerTime.count(), 5000) << "answered after " << answerTime.count() << " ms";
  RecordProperty("AnswerMilliseconds", static_cast<int>(answerTime.count()));

  const std::optional<int> status = client.SignalAndWait(SIGTERM);
  ASSERT_TRUE(status.has_value()) << "the client did not end after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);

  const std::string log = ReadTestFile(home.Path() + "/kolvex/log/KolvexMiniClient.log");
  const std::string established = "Connection to Tessaron " + address + " is successfully established.";
  const std::size_t started = log.find("STARTED KolvexMiniClient");
  ASSERT_NE(started, std::string::npos) << log;
  const std::size_t connected = log.find(established, started);
  ASSERT_NE(connected, std::string::npos) << log;
  EXPECT_NE(log.find("STOPPED KolvexMiniClient", connected), std::string::npos) << log;
}
