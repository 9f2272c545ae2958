#include "link/TessaronInterface.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "link/TessaronClientRequests.h"
#include "link/TessaronServerCommands.h"
#include "logging/KolvexLog.h"
#include "platform/KolvexException.h"
#include "platform/TextConversion.h"
#include "settings/UserFunctions.h"

namespace {

constexpr int PushTries = 5;

}  // namespace

// The names, the TCP client and the queues are needed by everything else: a failure there
// leaves the constructor. A failure while the rest is wired is logged and leaves a facade
// without the threads not yet created.
TTessaronInterface::TTessaronInterface(const TTessaronLinkOptions& AOptions) : FStopWriteTime(AOptions.StopWriteTime) {
  const std::u16string userName = GetUserName();
  const std::u16string computerName = GetComputerName();
  FTCPClient = std::make_unique<TIdTCPClient>();
  FReceiveQueue = std::make_unique<TKolvexClientCommandQueue>(AOptions.ReceiveQueueDepth, AOptions.QueuePushTimeout,
                                                             AOptions.QueuePopTimeout, &PayloadBytes,
                                                             AOptions.ReceiveQueueByteLimit);
  FSendQueue = std::make_unique<TKolvexClientCommandQueue>(AOptions.SendQueueDepth, AOptions.QueuePushTimeout,
                                                          AOptions.QueuePopTimeout);
  try {
    WireLink(AOptions, userName, computerName);
  } catch (...) {
    LogError(CurrentExceptionHelpContext(), LogText(u"Exception creating TessaronInterface: {}", CurrentExceptionMessage()));
  }
}

void TTessaronInterface::WireLink(const TTessaronLinkOptions& AOptions, const std::u16string& AUserName,
                                  const std::u16string& AComputerName) {
  FTCPClient->SetPort(AOptions.Port);
  FTCPClient->SetConnectTimeout(AOptions.ConnectTimeout);
  FTCPClient->SetReadTimeout(AOptions.ReadTimeout);

  FSendThread = std::make_unique<TKolvexClientSendThread>(*FTCPClient, *FSendQueue);

  FReceiveThread = std::make_unique<TKolvexClientReceiveThread>(*FTCPClient, *FReceiveQueue, PresharedAESKey,
                                                                AUserName, AComputerName);
  FReceiveThread->HandshakeReadTimeout = AOptions.HandshakeReadTimeout;
  FReceiveThread->HeaderReadTimeout = AOptions.HeaderReadTimeout;
  FReceiveThread->PayloadReadTimeout = AOptions.PayloadReadTimeout;
  FReceiveThread->OnConnectionEstablished = [this] { ConnectionEstablished(); };
  FReceiveThread->OnConnectionLost = [this] { ConnectionLost(); };
  FReceiveThread->OnConnectionRestored = [this] { ConnectionRestored(); };
  FReceiveThread->OnKeyNegotiated = [this](const TAESDataBlock& AKey) { KeyNegotiated(AKey); };

  FCommandProcessThread = std::make_unique<TKolvexClientCommandConsumerThread>(*FReceiveQueue);
  FCommandProcessThread->OnCommandReceived = [this](const TKolvexClientPacketHeader& AHeader, const TIdBytes& Data) {
    ProcessCommand(AHeader, Data);
  };

  FKeepAliveThread = std::make_unique<TKolvexClientKeepAliveThread>(AOptions.KeepAliveInterval);
  FKeepAliveThread->OnKeepAlive = [this] { KeepAlive(); };
}

// Every thread is told to stop first, which also ends the send and consumer threads' waits on
// their queues, so that their last passes run side by side at once. The send thread gets a short
// while to write what is still queued while the link is up (an answer given just before the
// stop); then the TCP client is aborted, which ends a blocked connect, read or write at once, so
// that no thread holds the stop for a time-out. What the send thread could not write it logs;
// what waits in the receive queue is discarded. Threads that never started end at once.
TTessaronInterface::~TTessaronInterface() {
  FKeepAliveThread.reset();
  for (TThread* thread : std::initializer_list<TThread*>{FCommandProcessThread.get(), FReceiveThread.get(),
                                                         FSendThread.get()}) {
    if (thread != nullptr) {
      thread->Terminate();
    }
  }
  if (FSendThread) {
    FSendThread->WaitFor(FStopWriteTime);
  }
  FTCPClient->Abort();
  FReceiveThread.reset();  // first: its connection handlers reach the send thread
  FSendThread.reset();
  FCommandProcessThread.reset();
  FSendQueue.reset();
  FReceiveQueue.reset();
  FTCPClient.reset();
}

void TTessaronInterface::Connect() {
  for (TThread* thread : std::initializer_list<TThread*>{FCommandProcessThread.get(), FReceiveThread.get(),
                                                         FSendThread.get(), FKeepAliveThread.get()}) {
    if (thread != nullptr) {
      thread->Start();
    }
  }
}

std::u16string TTessaronInterface::GetServerAddress() const { return FTCPClient->Host(); }

void TTessaronInterface::SetServerAddress(const std::u16string& AServerAddress) { FTCPClient->SetHost(AServerAddress); }

void TTessaronInterface::SendPrintJobMessageReaction(std::int32_t APrintJobID,
                                                     TPopupMessageReactionType AReactionType) {
  PushCommand(KolvexClientRequests::SendPrintJobMessageReaction(APrintJobID, AReactionType));
}

void TTessaronInterface::GetPrintJobDetails(std::int32_t APrintJobID) {
  PushCommand(KolvexClientRequests::GetPrintJobDetails(APrintJobID));
}

void TTessaronInterface::DeletePrintJob(std::int32_t APrintJobID) {
  PushCommand(KolvexClientRequests::DeletePrintJob(APrintJobID));
}

void TTessaronInterface::GetPrintJobPreview(std::int32_t APrintJobID) {
  PushCommand(KolvexClientRequests::GetPrintJobPreview(APrintJobID));
}

void TTessaronInterface::SetPrintJobDetails(std::int32_t APrintJobID, std::int32_t ACostcenterID) {
  PushCommand(KolvexClientRequests::SetPrintJobDetails(APrintJobID, ACostcenterID));
}

bool TTessaronInterface::SetUserDetails(std::int32_t APrintJobID, const std::u16string& ATagData,
                                        const std::u16string& ATagPassword, bool ACancel, bool ALogWhenRefused) {
  return PushCommand(KolvexClientRequests::SetUserDetails(APrintJobID, ATagData, ATagPassword, ACancel),
                     ALogWhenRefused);
}

void TTessaronInterface::GetCustomerInfo() { PushCommand(KolvexClientRequests::GetCustomerInfo()); }

void TTessaronInterface::GetCostCenters() { PushCommand(KolvexClientRequests::GetCostCenters()); }

void TTessaronInterface::GetPrintJobList() { PushCommand(KolvexClientRequests::GetPrintJobList()); }

void TTessaronInterface::GetCustomization() { PushCommand(KolvexClientRequests::GetCustomization()); }

// While the link is down nothing is queued: a keep-alive would only wait for the next
// connection, which is fresh anyway.
void TTessaronInterface::KeepAlive() {
  if (FConnected.load()) {
    PushCommand(KolvexClientRequests::KeepAlive());
  }
}

void TTessaronInterface::ConnectionEstablished() {
  ConnectionUp(u"Connection to Tessaron {} is successfully established.", OnConnectionEstablished);
}

void TTessaronInterface::ConnectionRestored() {
  ConnectionUp(u"Connection to Tessaron {} is successfully restored.", OnConnectionRestored);
}

// A failing owner event ends this here, without the customization request; the receive thread
// handles the failure.
void TTessaronInterface::ConnectionUp(TLogTemplate<1> ALogLine, const TNotifyEvent& AOwnerEvent) {
  FConnected.store(true);
  if (FSendThread) {
    FSendThread->SetConnected(true);
  }
  LogMessage(LogText(ALogLine, GetServerAddress()));
  if (AOwnerEvent) {
    AOwnerEvent();
  }
  GetCustomization();
}

void TTessaronInterface::ConnectionLost() {
  FConnected.store(false);
  if (FSendThread) {
    FSendThread->SetConnected(false);
  }
  LogMessage(LogText(u"Connection to Tessaron {} is lost, trying to reconnect.", GetServerAddress()));
  if (OnConnectionLost) {
    OnConnectionLost();
  }
}

// Runs before the established or restored report of the same handshake, so the send thread has
// the new key before it may write.
void TTessaronInterface::KeyNegotiated(const TAESDataBlock& AKey) {
  if (FSendThread) {
    FSendThread->SetSessionKey(AKey);
  }
}

bool TTessaronInterface::PushCommand(std::unique_ptr<TKolvexClientCommand> ACommand, bool ALogWhenRefused) {
  const auto command = static_cast<std::int32_t>(ACommand->CommandHeader().Command);
  for (int attempt = 0; attempt < PushTries; ++attempt) {
    if (FSendQueue->PushItem(ACommand)) {
      return true;
    }
  }
  if (ALogWhenRefused) {
    LogError(7, LogText(u"TTessaronInterface --> The send queue is full. CMD: ({})", command));
  }
  return false;
}

void TTessaronInterface::ProcessCommand(const TKolvexClientPacketHeader& AHeader, const TIdBytes& Data) {
  ProcessServerCommand(*this, AHeader, Data);
}
