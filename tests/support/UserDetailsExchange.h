#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/TessaronTestPeer.h"

// The Tessaron's side of one user-details exchange with the whole client: command 1009 asks for
// the details of a print job, command 9 answers it.
struct TUserDetailsAnswer {
  std::int32_t PrintJobID = 0;
  std::u16string TagData;
  std::u16string TagPassword;
  bool Cancel = false;
};

// Sends command 1009 for the print job on the peer's connection.
void SendUserDetailsRequired(TTessaronTestPeer& peer, std::int32_t printJobID, const std::u16string& documentName);

// Reads frames, skipping every other command, until command 9 comes; nothing when it did not
// come before the deadline or the connection ended.
std::optional<TUserDetailsAnswer> ReceiveUserDetailsAnswer(TTessaronTestPeer& peer, std::chrono::milliseconds deadline);
