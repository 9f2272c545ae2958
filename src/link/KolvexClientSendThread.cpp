#include "link/KolvexClientSendThread.h"

#include "link/KolvexFrame.h"
#include "logging/KolvexLog.h"
#include "platform/IdExceptions.h"
#include "platform/KolvexException.h"

namespace {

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
      LogError(2, u"TKolvexClientSendThread.Execute --> Exception: " + CurrentExceptionMessage());
      SleepUnlessTerminated(FailurePause);
    }
  }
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
    // Logged by the cipher, once. Nothing of the frame left, so it is kept for the next link;
    // this one is dropped, and the receive thread's handshakes wait for the cipher too.
    FHeldCommand = std::move(command);
    FConnected.store(false);
    FTCPClient.Disconnect();
  } catch (...) {
    LogError(2, u"TKolvexClientSendThread.Execute --> Exception writing TCP data: " + CurrentExceptionMessage());
    if (CurrentFailureIsNetworkFailure()) {
      // Stay off the connection until the receive thread has made a new one; its unread
      // input goes with the old one.
      FConnected.store(false);
      FTCPClient.Disconnect();
    }
  }
  // The command is freed here after success and failure alike: a failed frame is not retried.
}

void TKolvexClientSendThread::WriteFrame(const TKolvexClientCommand& command) {
  WriteKolvexFrame(FKolvexIPCrypt, FTCPClient, command.CommandHeader(), command.Data(), FSessionKey);
}
