/*
 * Lays out the two user-details payloads at fixed byte offsets. For command 1009 the print job
 * sits at 0, the name's byte count at 4 and the UTF-16 name from 8; for example, "ab" gives 4 name
 * bytes and a 12-byte payload.
 */
#include "support/UserDetailsExchange.h"

void SendUserDetailsRequired(TTessaronTestPeer& peer, std::int32_t printJobID, const std::u16string& documentName) {
  const auto nameBytes = static_cast<std::int32_t>(documentName.size() * 2);
  TIdBytes payload(8 + static_cast<std::size_t>(nameBytes));
  SetInteger(payload, 0, printJobID);
  SetInteger(payload, 4, nameBytes);
  SetString(payload, 8, documentName);
  TKolvexClientPacketHeader header;
  header.Command = 1009;
  header.Size = static_cast<std::uint32_t>(payload.size());
  header.HeaderSize = 8;
  peer.SendFrame(header, payload);
}

std::optional<TUserDetailsAnswer> ReceiveUserDetailsAnswer(TTessaronTestPeer& peer, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Skipped frames use up the same deadline, because the time left is recomputed before each
    // read.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::nullopt;
    }
    const std::optional<TTessaronTestPeer::TFrame> frame = peer.ReceiveFrame(left);
    if (!frame) {
      return std::nullopt;
    }
    if (frame->Header.Command != 9) {
      continue;
    }
    const TIdBytes payload = frame->Payload();
    TUserDetailsAnswer answer;
    // Command 9 holds the print job at 0, the tag data's byte count at 4, the password's at 8 and
    // the cancel flag at 12; the tag data starts at 16, and the password follows it directly.
    answer.PrintJobID = GetInteger(payload, 0);
    const std::int32_t tagDataBytes = GetInteger(payload, 4);
    answer.TagData = GetString(payload, 16, tagDataBytes);
    answer.TagPassword = GetString(payload, 16 + static_cast<std::int64_t>(tagDataBytes), GetInteger(payload, 8));
    answer.Cancel = GetBoolean(payload, 12);
    return answer;
  }
}
