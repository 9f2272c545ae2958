#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "link/KolvexClientCommand.h"
#include "link/KolvexClientCommandConsumerThread.h"
#include "link/KolvexClientKeepAliveThread.h"
#include "link/KolvexClientReceiveThread.h"
#include "link/KolvexClientSendThread.h"
#include "link/KolvexLinkEvents.h"
#include "link/TessaronDataEvents.h"
#include "logging/LogText.h"
#include "platform/TCPClient.h"

// The port, time-outs and intervals of the link. The defaults are those of a running client;
// tests shorten them and use an ephemeral port.
struct TTessaronLinkOptions {
  std::uint16_t Port = 10049;
  int ConnectTimeout = 5000;  // milliseconds, as every int time-out here
  int ReadTimeout = 10000;    // of the TCP client until the receive thread sets its own
  int HandshakeReadTimeout = 10000;
  int HeaderReadTimeout = 1000;
  int PayloadReadTimeout = 60000;
  std::size_t ReceiveQueueDepth = 1000;
  // The payload bytes that the receive queue holds at most (a single larger frame passes alone),
  // so that a server cannot fill it with 1000 frames of the largest size.
  std::size_t ReceiveQueueByteLimit = 16 * 1024 * 1024;
  std::size_t SendQueueDepth = 100;
  std::chrono::milliseconds QueuePushTimeout{250};
  std::chrono::milliseconds QueuePopTimeout{2000};
  std::chrono::milliseconds KeepAliveInterval = TKolvexClientKeepAliveThread::DefaultInterval;
  // How long a stop lets the send thread write what is still queued while the link is up.
  std::chrono::milliseconds StopWriteTime{2000};
};

// The one object through which the client uses the link to the Tessaron. It owns the TCP client,
// the receive and send queues and the four link threads; it turns the receive thread's
// connection reports into its connected flag, log lines and connection events, asks for the
// customization data after every established or restored connection, queues a keep-alive once
// per interval while connected, builds the client's requests and raises the data events of the
// server's commands (its TTessaronDataEvents members).
//
// The owner assigns the events and ServerAddress, then calls Connect once; it changes neither
// while the threads run. Connection events run on the receive thread, data events on the
// command-consumer thread.
class TTessaronInterface : public TTessaronDataEvents {
public:
  explicit TTessaronInterface(const TTessaronLinkOptions& AOptions = {});
  ~TTessaronInterface();
  TTessaronInterface(const TTessaronInterface&) = delete;
  TTessaronInterface& operator=(const TTessaronInterface&) = delete;

  // Starts the command-consumer, receive, send and keep-alive threads; connecting is the
  // receive thread's work, so this returns at once.
  void Connect();
  bool IsConnected() const noexcept { return FConnected.load(); }

  // The client's requests: each queues one command for the send thread and returns at once.
  void SendPrintJobMessageReaction(std::int32_t APrintJobID, TPopupMessageReactionType AReactionType);
  void GetPrintJobDetails(std::int32_t APrintJobID);
  void DeletePrintJob(std::int32_t APrintJobID);
  void GetPrintJobPreview(std::int32_t APrintJobID);
  void SetPrintJobDetails(std::int32_t APrintJobID, std::int32_t ACostcenterID);
  // False when the send queue stayed full and the answer was dropped, so that the caller can
  // keep the answer and try again; the drop is logged unless ALogWhenRefused is false (a caller
  // that retries logs one refusal, not every one).
  [[nodiscard]] bool SetUserDetails(std::int32_t APrintJobID, const std::u16string& ATagData,
                                    const std::u16string& ATagPassword, bool ACancel, bool ALogWhenRefused = true);
  void GetCustomerInfo();
  void GetCostCenters();
  void GetPrintJobList();
  void GetCustomization();

  TNotifyEvent OnConnectionEstablished;
  TNotifyEvent OnConnectionLost;
  TNotifyEvent OnConnectionRestored;

  // The host the receive thread connects to (a name or an address, taken unchecked).
  std::u16string GetServerAddress() const;
  void SetServerAddress(const std::u16string& AServerAddress);

private:
  void WireLink(const TTessaronLinkOptions& AOptions, const std::u16string& AUserName,
                const std::u16string& AComputerName);
  void KeepAlive();
  void ConnectionEstablished();
  void ConnectionRestored();
  void ConnectionUp(TLogTemplate<1> ALogLine, const TNotifyEvent& AOwnerEvent);
  void ConnectionLost();
  void KeyNegotiated(const TAESDataBlock& AKey);
  // Queues the command for the send thread; when the queue stays full the command is dropped
  // (with a log line when ALogWhenRefused) and false is returned.
  bool PushCommand(std::unique_ptr<TKolvexClientCommand> ACommand, bool ALogWhenRefused = true);
  void ProcessCommand(const TKolvexClientPacketHeader& AHeader, const TIdBytes& Data);

  std::atomic<bool> FConnected{false};
  std::unique_ptr<TIdTCPClient> FTCPClient;
  std::unique_ptr<TKolvexClientCommandQueue> FReceiveQueue;
  std::unique_ptr<TKolvexClientCommandQueue> FSendQueue;
  // A thread stays empty when its creation failed; Connect and the destructor skip it.
  std::unique_ptr<TKolvexClientReceiveThread> FReceiveThread;
  std::unique_ptr<TKolvexClientSendThread> FSendThread;
  std::unique_ptr<TKolvexClientCommandConsumerThread> FCommandProcessThread;
  std::unique_ptr<TKolvexClientKeepAliveThread> FKeepAliveThread;
  std::chrono::milliseconds FStopWriteTime;
};
