/*
 * Helpers that play both sides of the workflow around one manager. They start its link against the
 * test peer, send it requests framed as the server sends them, and read back the answers it
 * queues. They also play the window by answering listed actions under the list's lock.
 * StartAndConnect must come before any request is sent. TestOptions points the link at the peer's
 * port with short timeouts.
 */
#include "ManagerFixture.h"

#include "platform/KolvexBytes.h"

TPrintJobActionManagerOptions ManagerFixture::TestOptions(std::chrono::milliseconds reactionPassInterval) const {
  TPrintJobActionManagerOptions options;
  options.ReactionPassInterval = reactionPassInterval;
  options.Link.Port = Peer.Port();
  // So that the link's threads stop quickly at the end of a test.
  options.Link.QueuePopTimeout = std::chrono::milliseconds(50);
  options.Link.HeaderReadTimeout = 50;
  return options;
}

void ManagerFixture::StartAndConnect() {
  Manager->Start();
  // The handshake has to finish first; the first frame the client sends after it must carry
  // command 1.
  ASSERT_TRUE(Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(1)).has_value());
  const auto identification = Peer.ReceiveFrame();
  ASSERT_TRUE(identification.has_value());
  ASSERT_EQ(identification->Header.Command, 1u);
}

void ManagerFixture::SendUserDetailsRequired(std::int32_t printJobID, const std::u16string& documentName) {
  ::SendUserDetailsRequired(Peer, printJobID, documentName);
}

void ManagerFixture::SendJobCode(std::int32_t printJobID, const std::u16string& documentName) {
  const std::u16string jobCode = u"J-1";
  const std::u16string price = u"1.50";
  const auto nameBytes = static_cast<std::int32_t>(2 * documentName.size());
  const auto codeBytes = static_cast<std::int32_t>(2 * jobCode.size());
  const auto priceBytes = static_cast<std::int32_t>(2 * price.size());
  // The layout is five 4-byte integers (print job, name bytes, code bytes, page count 3, price
  // bytes) followed by the UTF-16 texts back to back. For "poster.pdf" that is 20 + 20 + 6 + 8 =
  // 54 bytes.
  TIdBytes payload(static_cast<std::size_t>(20 + nameBytes + codeBytes + priceBytes));
  SetInteger(payload, 0, printJobID);
  SetInteger(payload, 4, nameBytes);
  SetInteger(payload, 8, codeBytes);
  SetInteger(payload, 12, 3);
  SetInteger(payload, 16, priceBytes);
  SetString(payload, 20, documentName);
  SetString(payload, 20 + nameBytes, jobCode);
  SetString(payload, 20 + nameBytes + codeBytes, price);
  Peer.SendFrame({TKolvexClientPacketHeader::KolvexMagic, 1011, static_cast<std::uint32_t>(payload.size()), 20},
                 payload);
}

std::optional<TUserDetailsAnswer> ManagerFixture::ReceiveUserDetails() {
  return ReceiveUserDetailsAnswer(Peer, TTessaronTestPeer::DefaultDeadline);
}

TPrintJobAction* ManagerFixture::WaitForAction(std::int32_t printJobID) {
  TPrintJobAction* action = nullptr;
  // The result of WaitUntil is not checked: if the action never appears, `action` is still null
  // when the wait ends.
  WaitUntil([&] {
    action = Manager->PrintJobActions().FindByPrintJobID(printJobID);
    return action != nullptr;
  });
  return action;
}

bool ManagerFixture::IsListed(std::int32_t printJobID) {
  return Manager->PrintJobActions().FindByPrintJobID(printJobID) != nullptr;
}

void ManagerFixture::Answer(TPrintJobAction& action, const std::u16string& tagData,
                            const std::u16string& tagPassword, bool cancel) {
  const auto lock = Manager->PrintJobActions().Lock();
  action.SetTagData(tagData);
  action.SetTagPassword(tagPassword);
  action.SetCancel(cancel);
  // Only user-details actions get an answer type set; other kinds keep theirs.
  if (action.MessageType() == pmtEnterUserDetails) {
    action.SetAnswer(pmrUserDetails);
  }
  // Handled goes last, so a reaction pass holding the same lock never sees a half-filled answer.
  action.SetHandled(true);
}

void ManagerFixture::ListAnsweredActions(std::int32_t firstPrintJobID, std::int32_t lastPrintJobID,
                                         const std::u16string& tagPassword) {
  // One lock over all the additions, so a single reaction pass finds every action already
  // answered.
  const auto lock = Manager->PrintJobActions().Lock();
  for (std::int32_t printJobID = firstPrintJobID; printJobID <= lastPrintJobID; ++printJobID) {
    auto action = std::make_unique<TPrintJobAction>();
    action->SetPrintJobID(printJobID);
    action->SetMessageType(pmtEnterUserDetails);
    Answer(*action, u"tag", tagPassword, false);
    Manager->PrintJobActions().Add(std::move(action));
  }
}

std::vector<std::int32_t> ManagerFixture::ReceiveAnsweredPrintJobs(int count) {
  std::vector<std::int32_t> answered;
  for (int i = 0; i < count; ++i) {
    const std::optional<TUserDetailsAnswer> answer = ReceiveUserDetails();
    // Stop at the first missing answer instead of waiting out a deadline for each of the rest.
    if (!answer) {
      break;
    }
    answered.push_back(answer->PrintJobID);
  }
  return answered;
}
