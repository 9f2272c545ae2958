#include "link/KolvexClientCommandConsumerThread.h"

#include <memory>

#include "logging/KolvexLog.h"
#include "platform/KolvexException.h"

namespace {

constexpr std::chrono::milliseconds EmptyTakePause{25};

}  // namespace

TKolvexClientCommandConsumerThread::TKolvexClientCommandConsumerThread(TKolvexClientCommandQueue& ACommandQueue)
    : FCommandQueue(ACommandQueue) {}

TKolvexClientCommandConsumerThread::~TKolvexClientCommandConsumerThread() { TerminateAndWait(); }

void TKolvexClientCommandConsumerThread::WakeForTerminate() { FCommandQueue.CancelWaits(); }

void TKolvexClientCommandConsumerThread::Execute() {
  while (!Terminated()) {
    try {
      // Without a handler nothing is taken: the frames wait in the queue. The pause keeps such a
      // thread from spinning.
      if (!OnCommandReceived) {
        SleepUnlessTerminated(EmptyTakePause);
        continue;
      }
      const std::unique_ptr<TKolvexClientCommand> command = FCommandQueue.PopItem();
      if (!command) {
        SleepUnlessTerminated(EmptyTakePause);
        continue;
      }
      // The command is freed when this pass ends, also when the handler fails.
      OnCommandReceived(command->CommandHeader(), command->Data());
    } catch (...) {
      LogError(2, LogText(u"TKolvexClientCommandConsumerThread.Execute --> Exception: {}", CurrentExceptionMessage()));
    }
  }
}
