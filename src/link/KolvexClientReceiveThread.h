#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "link/KolvexClientCommand.h"
#include "link/KolvexIPCrypt.h"
#include "link/KolvexLinkEvents.h"
#include "link/ReconnectBackOff.h"
#include "logging/LogText.h"
#include "platform/IdExceptions.h"
#include "platform/TCPClient.h"
#include "platform/Thread.h"

// The 8 plain bytes that open every handshake: the ASCII text "58409826". It is a constant of the
// handshake of its own, not the frame magic (0x01760699 is 24512153 in decimal).
inline constexpr char ConnectGreeting[8] = {'5', '8', '4', '0', '9', '8', '2', '6'};
// The key that the Tessaron and the client share; it protects only the session key.
inline constexpr TAESDataBlock PresharedAESKey = {0x7e, 0x90, 0xa4, 0xf6, 0xb8, 0xd2, 0xe5, 0xa0,
                                                  0x7c, 0x9f, 0x1b, 0x6e, 0x4d, 0x8a, 0x2f, 0x05};

// No frame header within the header read time-out: the idle link, not a failure.
class EHeaderReadTimeout : public EIdReadTimeout {
public:
  EHeaderReadTimeout() : EIdReadTimeout(u"") {}
};

// Owns the life of the connection to the Tessaron: connects the link's TCP client and
// reconnects after every loss without limit, does the key handshake and writes the
// identification (command 1) on every new connection, reports the connection's state through
// its events, and reads frames, decrypts them and puts each on the receive queue.
//
// The events are raised on this thread. After every completed handshake OnKeyNegotiated comes
// first, then OnConnectionEstablished the first time and OnConnectionRestored every later time;
// OnConnectionLost comes once per loss of a link whose handshake had completed, before the
// reconnect. The handshake is written while the send thread is held back: its owner lets the
// send thread write only from the established or restored event on.
class TKolvexClientReceiveThread : public TThread {
public:
  TKolvexClientReceiveThread(TIdTCPClient& tcpClient, TKolvexClientCommandQueue& commandQueue, const TAESDataBlock& key,
                             std::u16string userName, std::u16string computerName);
  ~TKolvexClientReceiveThread() override;

  TNotifyEvent OnConnectionEstablished;
  TNotifyEvent OnConnectionRestored;
  TNotifyEvent OnConnectionLost;
  TkeyNegotiatedEvent OnKeyNegotiated;

  // Puts one received frame on the receive queue, or logs and drops it when the queue stays
  // full through every try.
  void ProcessData(const TKolvexClientPacketHeader& header, TIdBytes data);

  // Read time-outs (milliseconds), the pause after a failure, the pacing of reconnects and the
  // largest payload accepted; set before Start (tests shorten them). A stop waits for the read
  // or connect in progress: the owner aborts the TCP client to end it at once.
  int HandshakeReadTimeout = 10000;
  int HeaderReadTimeout = 1000;
  int PayloadReadTimeout = 60000;
  std::chrono::milliseconds FailurePause{20};
  TReconnectBackOff ReconnectBackOff;
  // Large enough for a print-job preview; a frame announcing more is rejected like a wrong
  // magic. Below it, a payload takes memory only as its blocks arrive.
  std::int32_t MaxFrameSize = 64 * 1024 * 1024;

protected:
  void Execute() override;

private:
  static constexpr int ProcessDataTries = 5;

  void RunPass();
  void ConnectAgain();
  void Handshake();
  void WriteIdentification();
  void ReadFrame();
  void CloseAfterBadHeader(const TLogText& line);
  // Logs the line unless it repeats the last one within the same back-off step, so that a
  // peer that fails every link the same way fills the log with a few lines only.
  void LogLinkError(const TLogText& line);
  // Call only inside a catch block.
  void HandleFailure();

  bool FInConnectState = false;
  bool FOnceConnected = false;
  TKolvexClientCommandQueue& FCommandQueue;
  TIdTCPClient& FTCPClient;
  const TAESDataBlock FAESKey;
  const std::u16string FComputerName;
  const std::u16string FUserName;
  TKolvexIPCrypt FKolvexIPCrypt;
  TAESDataBlock FSessionKey{};  // of the current connection
  std::u16string FLastErrorLine;
  int FLastErrorStep = -1;
};
