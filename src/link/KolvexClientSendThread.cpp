#include "link/KolvexClientSendThread.h"

#include "link/KolvexFrame.h"
#include "logging/KolvexLog.h"
#include "platform/IdExceptions.h"
#include "platform/KolvexException.h"
#include "platform/TextConversion.h"

namespace {

constexpr std::uint32_t UserDetailsCommand = 9;

// Call only inside a catch block.
bool CurrentFailureIsNetworkFailure() {
  try {
    throw;
  } catch (const EIdException&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

TKolvexClientSendThread::TKolvexClientSendThread(TIdTCPClient& tcpClient, TKolvexClientCommandQueue& commandQueue)
    : FTCPClient(tcpClient), FCommandQueue(commandQueue) {}

TKolvexClientSendThread::~TKolvexClientSendThread() { TerminateAndWait(); }

void TKolvexClientSendThread::WakeForTerminate() { FCommandQueue.CancelWaits(); }

void TKolvexClientSendThread::SetConnected(bool connected) {
  std::lock_guard<std::mutex> lock(FWriteLock);
  FConnected.store(connected);
}

TAESDataBlock TKolvexClientSendThread::SessionKey() const {
  std::lock_guard<std::mutex> lock(FWriteLock);
  return FSessionKey;
}

void TKolvexClientSendThread::SetSessionKey(const TAESDataBlock& key) {
  std::lock_guard<std::mutex> lock(FWriteLock);
  FSessionKey = key;
}

void TKolvexClientSendThread::Execute() {
  while (!Terminated()) {
    try {
      if (!FConnected.load()) {
        SleepUnlessTerminated(DisconnectedPause);
        continue;
      }
      auto command = NextCommand();
      if (!command) {
        SleepUnlessTerminated(EmptyQueuePause);
        continue;
      }
      WriteCommand(std::move(command));
    } catch (...) {
      LogError(2, LogText(u"TKolvexClientSendThread.Execute --> Exception: {}", CurrentExceptionMessage()));
      SleepUnlessTerminated(FailurePause);
    }
  }
  WriteWhatIsLeft();
}

void TKolvexClientSendThread::WriteWhatIsLeft() {
  while (auto command = NextLeftCommand()) {
    try {
      if (FConnected.load()) {
        WriteCommand(std::move(command));  // a failed write holds it again and marks the link down
        continue;
      }
      if (command->CommandHeader().Command == UserDetailsCommand) {
        // The print job only: the answer carries the user's password. Every one is written: the
        // send queue bounds them, and each names a print job whose details never arrived.
        LogError(7, LogText(u"TKolvexClientSendThread --> Stopped before the answer could be sent. Print job: ({})",
                            GetInteger(command->Data(), 0))
                        .AlwaysWritten());
      }
    } catch (...) {
      LogError(2, LogText(u"TKolvexClientSendThread.Execute --> Exception: {}", CurrentExceptionMessage()));
    }
  }
}

std::unique_ptr<TKolvexClientCommand> TKolvexClientSendThread::NextLeftCommand() {
  if (FHeldCommand) {
    return std::move(FHeldCommand);
  }
  // This thread alone takes from the queue, so a queue found non-empty hands an item at once.
  return FCommandQueue.QueueSize() > 0 ? FCommandQueue.PopItem() : nullptr;
}

std::unique_ptr<TKolvexClientCommand> TKolvexClientSendThread::NextCommand() {
  if (FHeldCommand) {
    return std::move(FHeldCommand);
  }
  return FCommandQueue.PopItem();
}

void TKolvexClientSendThread::WriteCommand(std::unique_ptr<TKolvexClientCommand> command) {
  std::lock_guard<std::mutex> lock(FWriteLock);
  if (!FConnected.load()) {
    FHeldCommand = std::move(command);
    return;
  }
  try {
    WriteFrame(*command);
  } catch (const ECipherUnavailable&) {
    // Logged by the cipher, once. Nothing of the frame left; the receive thread's handshakes
    // wait for the cipher too.
    HoldForTheNextLink(std::move(command));
  } catch (...) {
    LogError(2, LogText(u"TKolvexClientSendThread.Execute --> Exception writing TCP data: {}", CurrentExceptionMessage()));
    if (CurrentFailureIsNetworkFailure()) {
      HoldForTheNextLink(std::move(command));
    }
  }
  // Any other failure (not the network's) would fail again: that command is dropped.
}

// Stays off the connection until the receive thread has made a new one; its unread input goes
// with the old one. The command never left whole, so it leaves first on the next connection:
// the user's answer must not be lost to a broken link or a cipher outage.
void TKolvexClientSendThread::HoldForTheNextLink(std::unique_ptr<TKolvexClientCommand> command) {
  FConnected.store(false);
  FTCPClient.Disconnect();
  FHeldCommand = std::move(command);
}

void TKolvexClientSendThread::WriteFrame(const TKolvexClientCommand& command) {
  WriteKolvexFrame(FKolvexIPCrypt, FTCPClient, command.CommandHeader(), command.Data(), FSessionKey);
}
