#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ManagerFixture.h"
#include "link/LogLineRecorder.h"
#include "logging/LogFileReader.h"
#include "logging/KolvexLog.h"
#include "settings/KolvexClientSettings.h"

namespace {

enum class TRequest { UserDetails, JobCode };
enum class TState { Pending, Shown, Answered };

struct TDuplicateCase {
  TRequest First;
  TState State;
  TRequest Second;
};

class PrintJobActionManager : public ManagerFixture {
protected:
  // Each action holds "Please provide user details" (54 bytes) and its document name: with this
  // name, 154 bytes.
  const std::u16string LongName = std::u16string(50, u'x');

  // A started, connected manager whose pending actions may hold this many bytes of texts.
  void StartWithTextBound(std::size_t maxTextBytes) {
    TPrintJobActionManagerOptions options = TestOptions(NoSecondPass);
    options.MaxPendingActionTextBytes = maxTextBytes;
    CreateManager(options);
    StartAndConnect();
  }
};

using TErrorLines = std::vector<std::pair<std::int32_t, std::string>>;

// The error lines logged, as (code, text).
TErrorLines ErrorLines(const TLogLineRecorder& log) {
  TErrorLines lines;
  for (const auto& line : log.Lines()) {
    if (line.Level == llError) {
      lines.emplace_back(line.Code, line.Text);
    }
  }
  return lines;
}

TEST_F(PrintJobActionManager, UserDetailsRequestBecomesAPendingAction) {
  CreateManager(NoSecondPass);
  StartAndConnect();
  SendUserDetailsRequired(42, u"report.pdf");
  const TPrintJobAction* action = WaitForAction(42);
  ASSERT_NE(action, nullptr);
  const auto lock = Manager->PrintJobActions().Lock();
  EXPECT_EQ(action->MessageText(), u"Please provide user details");
  EXPECT_EQ(action->MessageType(), pmtEnterUserDetails);
  EXPECT_EQ(action->DocumentName(), u"report.pdf");
  EXPECT_TRUE(action->Mandatory() && action->DetailsComplete());
  EXPECT_FALSE(action->OnceShown() || action->Handled());
}

TEST_F(PrintJobActionManager, JobCodeRequestBecomesAPendingActionWithoutText) {
  CreateManager(NoSecondPass);
  StartAndConnect();
  SendJobCode(7, u"poster.pdf");
  const TPrintJobAction* action = WaitForAction(7);
  ASSERT_NE(action, nullptr);
  const auto lock = Manager->PrintJobActions().Lock();
  EXPECT_TRUE(action->MessageText().empty());
  EXPECT_EQ(action->MessageType(), pmtJobCode);
  EXPECT_EQ(action->DocumentName(), u"poster.pdf");
  EXPECT_EQ(action->JobCode(), u"J-1");
  EXPECT_EQ(action->Price(), u"1.50");
  EXPECT_EQ(action->NumberOfPages(), 3);
  EXPECT_TRUE(action->Mandatory() && action->DetailsComplete());
}

// A second request for a listed print job, of either kind and in every state short of removal,
// adds nothing. The requests are handled in the order sent, so once a later request's action is
// listed the duplicate has been handled too.
TEST_F(PrintJobActionManager, RequestForAListedPrintJobAddsNothing) {
  const std::vector<TDuplicateCase> cases = {
      {TRequest::UserDetails, TState::Pending, TRequest::UserDetails},
      {TRequest::UserDetails, TState::Shown, TRequest::UserDetails},
      {TRequest::UserDetails, TState::Answered, TRequest::UserDetails},
      {TRequest::JobCode, TState::Pending, TRequest::JobCode},
      {TRequest::JobCode, TState::Answered, TRequest::JobCode},
      {TRequest::UserDetails, TState::Pending, TRequest::JobCode},
      {TRequest::JobCode, TState::Shown, TRequest::UserDetails},
  };
  CreateManager(NoSecondPass);
  StartAndConnect();
  const auto send = [this](TRequest request, std::int32_t printJobID, const std::u16string& name) {
    request == TRequest::UserDetails ? SendUserDetailsRequired(printJobID, name) : SendJobCode(printJobID, name);
  };
  std::int32_t printJobID = 100;
  for (const TDuplicateCase& c : cases) {
    const std::int32_t duplicateID = ++printJobID;
    const std::int32_t laterID = ++printJobID;
    send(c.First, duplicateID, u"first");
    TPrintJobAction* first = WaitForAction(duplicateID);
    ASSERT_NE(first, nullptr);
    if (c.State != TState::Pending) {
      ASSERT_EQ(Manager->PrintJobActions().GetAction(), first);
    }
    if (c.State == TState::Answered) {
      Answer(*first, u"tag", u"secret", false);
    }
    send(c.Second, duplicateID, u"second");
    send(TRequest::UserDetails, laterID, u"later");
    ASSERT_NE(WaitForAction(laterID), nullptr);

    const auto lock = Manager->PrintJobActions().Lock();
    const std::int32_t count = Manager->PrintJobActions().Count();
    ASSERT_GE(count, 2);
    EXPECT_EQ(Manager->PrintJobActions().Items(count - 2), first) << "case for print job " << duplicateID;
    EXPECT_EQ(first->DocumentName(), u"first");
  }
}

// An answered job-code action goes without a message to the server, and a user-details action
// goes with one; once removed, a new request for the same print job is listed again.
TEST_F(PrintJobActionManager, AnsweredActionsAreRemovedAndTheirJobsCanComeBack) {
  CreateManager(QuickPasses);
  StartAndConnect();
  SendJobCode(5, u"job code");
  SendUserDetailsRequired(6, u"user details");
  TPrintJobAction* jobCode = WaitForAction(5);
  TPrintJobAction* userDetails = WaitForAction(6);
  ASSERT_TRUE(jobCode != nullptr && userDetails != nullptr);

  Answer(*jobCode, u"ignored", u"ignored", false);
  ASSERT_TRUE(WaitUntil([&] { return !IsListed(5); }));
  Answer(*userDetails, u"tag", u"secret", false);
  const auto answer = ReceiveUserDetails();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->PrintJobID, 6);  // the first and only command 9
  ASSERT_TRUE(WaitUntil([&] { return !IsListed(6); }));

  SendUserDetailsRequired(6, u"user details again");
  TPrintJobAction* again = WaitForAction(6);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Manager->PrintJobActions().GetAction(), again);
}

// Handled actions anywhere in the list are answered in list order and removed in one pass;
// the unanswered ones between them stay.
TEST_F(PrintJobActionManager, HandledActionsAreAnsweredInListOrder) {
  CreateManager(QuickPasses);
  StartAndConnect();
  for (std::int32_t printJobID = 1; printJobID <= 5; ++printJobID) {
    SendUserDetailsRequired(printJobID, u"doc");
  }
  ASSERT_NE(WaitForAction(5), nullptr);
  {
    // Answered together, so one pass sees all three.
    const auto lock = Manager->PrintJobActions().Lock();
    for (const std::int32_t printJobID : {1, 2, 4}) {
      Answer(*Manager->PrintJobActions().FindByPrintJobID(printJobID), u"tag", u"pw", false);
    }
  }
  EXPECT_EQ(ReceiveAnsweredPrintJobs(3), (std::vector<std::int32_t>{1, 2, 4}));
  ASSERT_TRUE(WaitUntil([&] { return Manager->PrintJobActions().Count() == 2; }));
  EXPECT_TRUE(IsListed(3) && IsListed(5));
}

// Beyond the bound on pending actions a request is dropped. The first drop is logged; the ones
// after it are not, until an action could be listed again.
TEST_F(PrintJobActionManager, RequestsBeyondTheBoundOfPendingActionsAreDroppedAndLoggedOncePerEpisode) {
  TPrintJobActionManagerOptions options = TestOptions(QuickPasses);
  options.MaxPendingActions = 3;
  CreateManager(options);
  StartAndConnect();
  TLogLineRecorder log;
  for (std::int32_t printJobID = 1; printJobID <= 5; ++printJobID) {
    SendUserDetailsRequired(printJobID, u"doc");
  }
  // Commands are taken in order, so once the line of an invalid command behind them is logged,
  // job 5 has been dropped too and cannot take the room that the answer below makes.
  TKolvexClientPacketHeader invalid;
  invalid.Command = 1009;
  Peer.SendFrame(invalid, {});
  ASSERT_TRUE(log.WaitFor("Invalid payload of command 1009"));
  TPrintJobAction* first = WaitForAction(1);
  ASSERT_NE(first, nullptr);
  Answer(*first, u"tag", u"pw", false);
  ASSERT_TRUE(WaitUntil([&] { return !IsListed(1); }));  // room for one

  SendUserDetailsRequired(6, u"doc");
  ASSERT_NE(WaitForAction(6), nullptr);
  EXPECT_FALSE(IsListed(4) || IsListed(5));
  SendUserDetailsRequired(7, u"doc");
  ASSERT_TRUE(log.WaitFor("Too many pending print-job actions", 2));
  const std::string dropped =
      "TPrintJobActionManager --> Too many pending print-job actions; requests are dropped until there is room. "
      "Print job: ";
  TErrorLines droppedLines = ErrorLines(log);
  std::erase_if(droppedLines, [](const auto& line) { return line.first != 7; });
  EXPECT_EQ(droppedLines, (TErrorLines{{7, dropped + "(4)"}, {7, dropped + "(7)"}}));
}

// The texts of the listed actions are bounded in bytes as well: a request whose texts do not
// fit is dropped, a smaller one behind it is listed.
TEST_F(PrintJobActionManager, ARequestWhoseTextsExceedTheListsByteBoundIsDropped) {
  ASSERT_NO_FATAL_FAILURE(StartWithTextBound(400));
  TLogLineRecorder log;
  for (const std::int32_t printJobID : {1, 2, 3}) {
    SendUserDetailsRequired(printJobID, LongName);
  }
  SendUserDetailsRequired(4, u"short.pdf");  // 72 bytes: 380 in all
  ASSERT_NE(WaitForAction(4), nullptr);
  EXPECT_TRUE(IsListed(1) && IsListed(2));
  EXPECT_FALSE(IsListed(3));
  const auto dropped = log.Containing("Too many pending print-job actions");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_NE(dropped[0].Text.find("Print job: (3)"), std::string::npos);
}

// A request whose texts alone exceed the bound could never be listed: its line says that it is
// too large, also while the list is empty, once until an action is listed again.
TEST_F(PrintJobActionManager, ARequestTooLargeForTheListIsDroppedAsTooLarge) {
  ASSERT_NO_FATAL_FAILURE(StartWithTextBound(100));
  TLogLineRecorder log;
  SendUserDetailsRequired(1, LongName);
  SendUserDetailsRequired(2, LongName);
  SendUserDetailsRequired(3, u"short.pdf");
  ASSERT_NE(WaitForAction(3), nullptr);
  SendUserDetailsRequired(4, LongName);
  ASSERT_TRUE(log.WaitFor("too large", 2));
  EXPECT_EQ(Manager->PrintJobActions().Count(), 1);
  const std::string tooLarge =
      "TPrintJobActionManager --> Print-job request too large: its texts take 154 bytes, more than the 100 that "
      "pending actions may hold; it is dropped. Print job: ";
  EXPECT_EQ(ErrorLines(log), (TErrorLines{{7, tooLarge + "(1)"}, {7, tooLarge + "(4)"}}));
}

// With the link down the answer is queued all the same, the action is removed, and the answer
// reaches the server once the link is up.
TEST_F(PrintJobActionManager, AnswerIsQueuedWhileTheLinkIsDown) {
  CreateManager(QuickPasses);
  auto action = std::make_unique<TPrintJobAction>();
  action->SetPrintJobID(77);
  action->SetMessageType(pmtEnterUserDetails);
  action->SetDetailsComplete(true);
  TPrintJobAction& listed = *action;
  Manager->PrintJobActions().Add(std::move(action));
  Answer(listed, u"offline", u"pw", true);
  ASSERT_TRUE(WaitUntil([&] { return Manager->PrintJobActions().Count() == 0; }));

  StartAndConnect();
  const auto answer = ReceiveUserDetails();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->PrintJobID, 77);
  EXPECT_EQ(answer->TagData, u"offline");
  EXPECT_TRUE(answer->Cancel);
}

// While an answer waits for room in the full send queue, the list stays free for the window:
// the second action is still listed and the list can be read. Holding the lock through the
// hand-over would show the list only after that action was gone.
TEST_F(PrintJobActionManager, ListStaysFreeWhileAnAnswerWaitsForTheSendQueue) {
  TPrintJobActionManagerOptions options = TestOptions(QuickPasses);
  options.Link.SendQueueDepth = 1;  // the link is never started, so one answer fills it
  options.Link.QueuePushTimeout = std::chrono::milliseconds(400);
  CreateManager(options);
  {
    const auto lock = Manager->PrintJobActions().Lock();
    for (const std::int32_t printJobID : {1, 2}) {
      auto action = std::make_unique<TPrintJobAction>();
      action->SetPrintJobID(printJobID);
      action->SetMessageType(pmtEnterUserDetails);
      Answer(*action, u"tag", u"pw", false);
      Manager->PrintJobActions().Add(std::move(action));
    }
  }
  EXPECT_TRUE(WaitUntil([&] { return Manager->PrintJobActions().Count() == 1; }));
}

// An answer that finds the send queue full through every try stays listed and goes out once
// there is room again, instead of being dropped with the action; no later answer overtakes it,
// and its refusal is logged once, not at every pass.
TEST_F(PrintJobActionManager, AnswerRefusedByAFullSendQueueIsSentLaterInOrder) {
  TPrintJobActionManagerOptions options = TestOptions(QuickPasses);
  options.Link.SendQueueDepth = 1;  // the link is not started yet, so one answer fills it
  options.Link.QueuePushTimeout = std::chrono::milliseconds(5);
  CreateManager(options);
  TLogLineRecorder log;
  ListAnsweredActions(1, 3, u"pw");
  ASSERT_TRUE(log.WaitFor("The send queue is full. CMD: (9)"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // many passes, each refused again
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(IsListed(2)) << "the refused answer is kept";
  EXPECT_TRUE(IsListed(3));

  StartAndConnect();
  EXPECT_EQ(ReceiveAnsweredPrintJobs(3), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(WaitUntil([&] { return Manager->PrintJobActions().Count() == 0; }));
}

// The stop is noticed between hand-overs: it does not wait 1.25 s for every answer the full send
// queue refuses. Each answer that could not leave is logged once, by its print job only, and the
// log file names every one of them, however many, before its stop line.
TEST_F(PrintJobActionManager, AStopWhileTheSendQueueRefusesAnswersIsPromptAndLogsEachAnswerLeft) {
  TPrintJobActionManagerOptions options = TestOptions(QuickPasses);
  options.Link.SendQueueDepth = 1;  // the link never comes up, so one answer fills it
  CreateManager(options);
  TLogLineRecorder log;
  Peer.StopListening();
  Manager->Start();
  ListAnsweredActions(1, 8, u"secret");
  ASSERT_TRUE(log.WaitFor("The send queue is full. CMD: (9)"));

  const auto stop = std::chrono::steady_clock::now();
  Manager.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(5));
  std::vector<std::string> left;
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.Text.find("secret"), std::string::npos) << line.Text;
    if (line.Text.find("Stopped before the answer could be sent.") != std::string::npos) {
      left.push_back(line.Text.substr(line.Text.find("Print job:")));
    }
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Print job: (1)", "Print job: (2)", "Print job: (3)", "Print job: (4)",
                                            "Print job: (5)", "Print job: (6)", "Print job: (7)", "Print job: (8)"}));
  EXPECT_EQ(log.Containing("The send queue is full.").size(), 1u);

  const std::vector<std::string> entries = StoppedLogEntries();
  std::vector<std::string> named;
  for (const std::string& line : entries) {
    if (line.find("| TPrintJobReactionHandler --> Stopped before the answer could be sent.") != std::string::npos ||
        line.find("| TKolvexClientSendThread --> Stopped before the answer could be sent.") != std::string::npos) {
      named.push_back(line.substr(line.find("Print job:")));
    }
  }
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, left);
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries.back().find("| STOPPED "), std::string::npos) << entries.back();
}

TEST_F(PrintJobActionManager, EmptyServerAddressChangesAndSavesNothing) {
  GKolvexClientSettings().SetServerAddress(u"::1");
  GKolvexClientSettings().SaveSettings();
  const std::string iniFile = Home.Path() + "/kolvex/ini/kolvexclient.ini";
  const std::string before = ReadTestFile(iniFile);
  CreateManager(NoSecondPass);
  GKolvexClientSettings().SetServerAddress(u"127.0.0.1");  // an unsaved change stays unsaved

  Manager->SetServerAddress(u"");
  EXPECT_EQ(Manager->GetServerAddress(), u"127.0.0.1");
  EXPECT_EQ(ReadTestFile(iniFile), before);
}

// The stored address leads nowhere (nothing listens on ::1 there); the address set before
// Start is the one the link connects to, and it is saved.
TEST_F(PrintJobActionManager, ServerAddressReachesTheLinkBeforeItStartsAndIsSaved) {
  GKolvexClientSettings().SetServerAddress(u"::1");
  CreateManager(NoSecondPass);
  Manager->SetServerAddress(u"127.0.0.1");
  EXPECT_EQ(Manager->GetServerAddress(), u"127.0.0.1");
  StartAndConnect();

  FreeKolvexClientSettings();  // read the file again
  EXPECT_EQ(GKolvexClientSettings().ServerAddress(), u"127.0.0.1");
}

// An answer given just before the end still reaches the Tessaron, although the reaction thread's
// next pass is an hour away: the stop makes one last pass and the link writes what is queued
// before it goes. Pending actions are dropped without reply.
TEST_F(PrintJobActionManager, EndDeliversTheAnswerJustGivenAndDropsPendingActions) {
  CreateManager(NoSecondPass);
  StartAndConnect();
  SendUserDetailsRequired(1, u"pending");
  SendUserDetailsRequired(2, u"answered");
  TPrintJobAction* answered = WaitForAction(2);
  ASSERT_TRUE(answered != nullptr && WaitForAction(1) != nullptr);
  TLogLineRecorder log;
  Answer(*answered, u"tag", u"pw", false);

  Manager.reset();
  const auto answer = ReceiveUserDetails();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->PrintJobID, 2);
  EXPECT_EQ(answer->TagData, u"tag");
  EXPECT_FALSE(ReceiveUserDetails().has_value());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PrintJobActionManager, ForwardsConnectionEventsAndCustomization) {
  CreateManager(NoSecondPass);
  std::atomic<int> established{0}, lost{0}, restored{0};
  std::atomic<bool> customized{false};
  Manager->OnConnectionEstablished = [&] { ++established; };
  Manager->OnConnectionLost = [&] { ++lost; };
  Manager->OnConnectionRestored = [&] { ++restored; };
  std::u16string linkText;
  Manager->OnCustomization = [&](const std::u16string& text, const std::u16string&, const std::u16string&,
                                 std::istream&, bool, bool) {
    linkText = text;
    customized = true;
  };
  StartAndConnect();
  ASSERT_TRUE(WaitUntil([&] { return established == 1; }));

  TIdBytes payload(24 + 4);
  SetInteger(payload, 0, 4);
  SetString(payload, 24, u"ab");
  Peer.SendFrame({TKolvexClientPacketHeader::KolvexMagic, 1007, static_cast<std::uint32_t>(payload.size()), 24},
                 payload);
  ASSERT_TRUE(WaitUntil([&] { return customized.load(); }));
  EXPECT_EQ(linkText, u"ab");

  Peer.CloseConnection();
  ASSERT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(2)).has_value());
  ASSERT_TRUE(WaitUntil([&] { return restored == 1; }));
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(established, 1);
}

class GlobalPrintJobActionManager : public ::testing::Test {
protected:
  ~GlobalPrintJobActionManager() override { FreePrintJobActionManager(); }
  TTemporaryHome Home;
};

TEST_F(GlobalPrintJobActionManager, IsCreatedOnceAndAgainAfterAFailedCreation) {
  // A HOME that is a file: the settings cannot be read, so the manager is not built.
  const std::string blocked = Home.Path() + "/not-a-folder";
  WriteTestFile(blocked, "");
  ::setenv("HOME", blocked.c_str(), 1);
  EXPECT_ANY_THROW(GPrintJobActionManager());

  ::setenv("HOME", Home.Path().c_str(), 1);
  TPrintJobActionManager& manager = GPrintJobActionManager();
  EXPECT_EQ(&GPrintJobActionManager(), &manager);
  EXPECT_EQ(manager.PrintJobActions().Count(), 0);
  FreePrintJobActionManager();
  FreePrintJobActionManager();  // nothing left to free
}

}  // namespace
