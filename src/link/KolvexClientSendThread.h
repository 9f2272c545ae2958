#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "link/KolvexClientCommand.h"
#include "link/KolvexIPCrypt.h"
#include "platform/TCPClient.h"
#include "platform/Thread.h"

// Writes the client's ordinary frames: while Connected, it takes the commands off the send
// queue in their order, encrypts each with the session key and writes it on the link's TCP
// client, which it shares with the receive thread.
//
// A frame is written under one lock together with the test of Connected and the reading of the
// key. SetConnected and SetSessionKey take the same lock, so once SetConnected(false) returns no
// frame is being written and none begins until SetConnected(true): a command taken off the queue
// just before a loss can neither slip into the next handshake nor leave with a stale key. Such a
// command, one whose write failed because the link broke, and one that the cipher could not
// encrypt (nothing of it was written, and the link is dropped) is kept and leaves first, with the
// new key, once the link is up again; it never goes twice on one connection.
//
// At a stop the thread writes what is still queued while the link is up, so that an answer given
// just before the stop is not lost; the owner bounds this by disconnecting the TCP client. An
// answer (command 9) that cannot be written then is logged with its print job, never dropped
// without a trace.
class TKolvexClientSendThread : public TThread {
public:
  TKolvexClientSendThread(TIdTCPClient& tcpClient, TKolvexClientCommandQueue& commandQueue);
  ~TKolvexClientSendThread() override;

  bool Connected() const noexcept { return FConnected.load(); }
  // Waits for a frame being written to end.
  void SetConnected(bool connected);
  TAESDataBlock SessionKey() const;
  // Set the key of a new handshake before SetConnected(true).
  void SetSessionKey(const TAESDataBlock& key);

  // Pauses of the loop; set before Start (tests shorten them).
  std::chrono::milliseconds DisconnectedPause{100};
  std::chrono::milliseconds EmptyQueuePause{25};
  std::chrono::milliseconds FailurePause{100};

protected:
  void Execute() override;
  // This thread is the send queue's only taker: a stop ends its wait for the next command at
  // once, and what is left is taken without waiting.
  void WakeForTerminate() override;

private:
  std::unique_ptr<TKolvexClientCommand> NextCommand();
  // The held command, else the next queued one without waiting; null when there is none.
  std::unique_ptr<TKolvexClientCommand> NextLeftCommand();
  void WriteWhatIsLeft();
  // Writes the command, or keeps it when the link went down since the pass began or the cipher
  // cannot encrypt it.
  void WriteCommand(std::unique_ptr<TKolvexClientCommand> command);
  // Under the write lock: drops the link and keeps the command to leave first on the next one.
  void HoldForTheNextLink(std::unique_ptr<TKolvexClientCommand> command);
  void WriteFrame(const TKolvexClientCommand& command);

  TKolvexIPCrypt FKolvexIPCrypt;
  std::atomic<bool> FConnected{false};
  TIdTCPClient& FTCPClient;
  TKolvexClientCommandQueue& FCommandQueue;
  mutable std::mutex FWriteLock;  // held while a frame is written; guards FSessionKey
  TAESDataBlock FSessionKey{};
  std::unique_ptr<TKolvexClientCommand> FHeldCommand;  // used by the thread only
};
