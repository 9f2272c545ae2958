/*
 * Each pass of the receive thread reconnects if the connection is down, runs the handshake after a
 * connect, and otherwise reads one encrypted frame and queues it for the command-consumer thread.
 * FInConnectState and FOnceConnected decide which event a connect raises: the first finished
 * handshake raises OnConnectionEstablished, later ones OnConnectionRestored, and a loss after a
 * finished handshake raises OnConnectionLost. Any exception of a pass goes to HandleFailure, which
 * pauses first and drops the connection when the stream may be out of step. Repeated link errors
 * are logged once per back-off step.
 */
#include "link/KolvexClientReceiveThread.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "link/KolvexFrame.h"
#include "logging/KolvexLog.h"
#include "platform/KolvexException.h"
#include "platform/TextConversion.h"

TKolvexClientReceiveThread::TKolvexClientReceiveThread(TIdTCPClient& tcpClient,
                                                       TKolvexClientCommandQueue& commandQueue,
                                                       const TAESDataBlock& key, std::u16string userName,
                                                       std::u16string computerName)
    : FCommandQueue(commandQueue),
      FTCPClient(tcpClient),
      FAESKey(key),
      FComputerName(std::move(computerName)),
      FUserName(std::move(userName)) {}

TKolvexClientReceiveThread::~TKolvexClientReceiveThread() { TerminateAndWait(); }

// A failing pass never ends the thread; only a stop does.
void TKolvexClientReceiveThread::Execute() {
  while (!Terminated()) {
    try {
      RunPass();
    } catch (...) {
      HandleFailure();
    }
  }
}

void TKolvexClientReceiveThread::RunPass() {
  if (!FTCPClient.Connected()) {
    ConnectAgain();
  }
  // Checked again because ConnectAgain returns without connecting when a stop arrives during its
  // pause.
  if (FTCPClient.Connected()) {
    if (FInConnectState) {
      Handshake();
    } else {
      ReadFrame();
    }
  }
}

void TKolvexClientReceiveThread::ConnectAgain() {
  // A loss is raised only after a finished handshake, and only once, since the flag stays set
  // through every failed reconnect that follows.
  const bool lost = FOnceConnected && !FInConnectState;
  // Set before the event, so that a failing handler does not raise the same loss again.
  FInConnectState = true;
  if (lost && OnConnectionLost) {
    OnConnectionLost();
  }
  const auto pause = ReconnectBackOff.PauseBeforeConnect(TReconnectBackOff::TClock::now());
  if (pause > std::chrono::milliseconds::zero()) {
    SleepUnlessTerminated(pause);
    if (Terminated()) {
      return;
    }
  }
  FTCPClient.Connect();
  ReconnectBackOff.LinkMade(TReconnectBackOff::TClock::now());
}

void TKolvexClientReceiveThread::Handshake() {
  // The handshake sends the greeting in plain bytes, reads one block that decrypts with the
  // long-term key into the session key, then answers with the proof and the identification frame.
  // FInConnectState is cleared only after all of these steps succeed, so a failure anywhere means
  // the next connect repeats the whole handshake.
  FTCPClient.SetReadTimeout(HandshakeReadTimeout);
  const TIdBytes greeting(std::begin(ConnectGreeting), std::end(ConnectGreeting));
  FTCPClient.WriteBufferOpen();
  FTCPClient.Write(greeting);
  FTCPClient.WriteBufferFlush();

  FKolvexIPCrypt.ReadAndDecryptDataBlock(FTCPClient, FSessionKey, FAESKey);

  // Proves to the Tessaron that this side holds the session key; bytes 8 to 15 carry nothing.
  TAESDataBlock proof{};
  // The proof is the greeting followed by zeros, so the greeting must not be longer than one
  // 16-byte block.
  std::copy(greeting.begin(), greeting.end(), proof.begin());
  FKolvexIPCrypt.EncryptAndWriteDataBlock(FTCPClient, proof, FSessionKey);

  WriteIdentification();

  // The new key is handed on before any frame is read with it.
  if (OnKeyNegotiated) {
    OnKeyNegotiated(FSessionKey);
  }
  FInConnectState = false;
  if (!FOnceConnected) {
    FOnceConnected = true;
    if (OnConnectionEstablished) {
      OnConnectionEstablished();
    }
  } else if (OnConnectionRestored) {
    OnConnectionRestored();
  }
}

void TKolvexClientReceiveThread::WriteIdentification() {
  // For a computer name of 4 code units and a user name of 3, the payload is 12 + 8 + 6 = 26
  // bytes: the computer name starts at byte 12 and the user name at byte 20.
  const auto computerNameBytes = static_cast<std::int32_t>(2 * FComputerName.size());
  const auto userNameBytes = static_cast<std::int32_t>(2 * FUserName.size());
  constexpr std::int32_t fixedPart = 12;
  TIdBytes payload(static_cast<std::size_t>(fixedPart + computerNameBytes + userNameBytes));
  SetInteger(payload, 0, 1);
  SetInteger(payload, 4, computerNameBytes);
  SetInteger(payload, 8, userNameBytes);
  SetString(payload, fixedPart, FComputerName);
  SetString(payload, fixedPart + computerNameBytes, FUserName);

  TKolvexClientPacketHeader header;
  header.Command = 1;
  header.Size = static_cast<std::uint32_t>(payload.size());
  header.HeaderSize = fixedPart;
  WriteKolvexFrame(FKolvexIPCrypt, FTCPClient, header, std::move(payload), FSessionKey);
}

void TKolvexClientReceiveThread::ReadFrame() {
  // A timeout while waiting for a header only means the link is idle, so it is rethrown as
  // EHeaderReadTimeout, which HandleFailure accepts without disconnecting.
  FTCPClient.SetReadTimeout(HeaderReadTimeout);
  FTCPClient.CheckForDisconnect();
  TAESDataBlock block;
  try {
    FKolvexIPCrypt.ReadAndDecryptDataBlock(FTCPClient, block, FSessionKey);
  } catch (const EIdReadTimeout&) {
    throw EHeaderReadTimeout();
  }
  const TKolvexClientPacketHeader header = HeaderFromBytes(block.data());
  // A bad header closes the connection and returns normally, so the failure pause is skipped.
  switch (CheckKolvexFrameHeader(header, MaxFrameSize)) {
    case TFrameHeaderVerdict::WrongMagic:
      CloseAfterBadHeader(LogText(u"TKolvexClientReceiveThread.Execute --> Invalid magic. ({}) Closing connection",
                                  static_cast<std::int32_t>(header.Magic)));
      return;
    case TFrameHeaderVerdict::TooLarge:
      CloseAfterBadHeader(
          LogText(u"TKolvexClientReceiveThread.Execute --> Frame too large. CMD: ({}) Size: ({}) Closing connection",
                  static_cast<std::int32_t>(header.Command), static_cast<std::int32_t>(header.Size)));
      return;
    case TFrameHeaderVerdict::Accepted:
      break;
  }
  // A timeout from here on stays EIdReadTimeout, because the stream is now mid-frame and the
  // connection has to go.
  FTCPClient.SetReadTimeout(PayloadReadTimeout);
  TIdBytes payload;
  ReadKolvexFramePayload(FKolvexIPCrypt, FTCPClient, header, FSessionKey, payload);
  ProcessData(header, std::move(payload));
}

// The rest of the stream cannot be trusted: drop the connection, and the next pass reconnects
// without the pause that follows a failure (unless reconnects are being paced).
void TKolvexClientReceiveThread::CloseAfterBadHeader(const TLogText& line) {
  LogLinkError(line);
  FTCPClient.Disconnect();
}

void TKolvexClientReceiveThread::LogLinkError(const TLogText& line) {
  // A line is skipped only if it repeats the last logged line at the same nonzero back-off step.
  // For example, three equal failures at step 3 are logged once, and the same failure at step 4 is
  // logged again.
  const int step = ReconnectBackOff.Step();
  std::u16string text = line.Line();
  if (step > 0 && step == FLastErrorStep && text == FLastErrorLine) {
    return;
  }
  FLastErrorLine = std::move(text);
  FLastErrorStep = step;
  LogError(2, line);
}

void TKolvexClientReceiveThread::ProcessData(const TKolvexClientPacketHeader& header, TIdBytes data) {
  auto command = std::make_unique<TKolvexClientCommand>();
  command->SetCommandHeader(header);
  command->SetData(std::move(data));
  // Once a push succeeds, the queue owns the command. If every try fails, the frame is dropped
  // with this pass and the connection is kept.
  for (int attempt = 0; attempt < ProcessDataTries; ++attempt) {
    if (FCommandQueue.PushItem(command)) {
      return;
    }
  }
  LogError(7, LogText(u"TSpoolerInterface --> System load is too high! The receive queue is full. CMD: ({})",
                      static_cast<std::int32_t>(header.Command)));
}

void TKolvexClientReceiveThread::HandleFailure() {
  // HandleFailure may only be called from inside a catch block, because the bare throw rethrows
  // the exception being handled.
  SleepUnlessTerminated(FailurePause);
  try {
    throw;
  } catch (const EIdConnClosedGracefully&) {
    // the next pass finds the link down
  } catch (const EHeaderReadTimeout&) {
    // the idle link
  } catch (const EIdConnectTimeout&) {
  } catch (const EIdSocketError&) {
    // Socket errors and payload timeouts leave part of a frame unread, and disconnecting discards
    // it.
    FTCPClient.Disconnect();  // unread input goes with the connection
  } catch (const EIdReadTimeout&) {
    FTCPClient.Disconnect();
  } catch (const ECipherUnavailable&) {
    // Logged by the cipher, once. Nothing of the frame was written, and the stream is out of
    // step with the peer: the next passes reconnect until the cipher works again.
    FTCPClient.Disconnect();
  } catch (...) {
    // Any other failure is logged and the connection is kept.
    LogLinkError(LogText(u"TKolvexClientReceiveThread.Execute --> Exception: {}", CurrentExceptionMessage()));
  }
}
