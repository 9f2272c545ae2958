// The writer thread formats every log entry into its line about once a second; this measures
// one line for an error and for a message.
#include <benchmark/benchmark.h>

#include "logging/LogLineFormat.h"
#include "platform/DateTime.h"

namespace {

void FormatLogLineBench(benchmark::State& state) {
  TLogMessage entry;
  entry.SetLogLevel(state.range(0) == 0 ? llError : llMessage);
  entry.SetLogCode(2);
  entry.SetLogMessage(u"TKolvexClientSendThread.Execute --> Exception: connection reset by peer");
  entry.SetDateTime(Now());
  entry.SetApplicationName(u"KolvexMiniClient");
  entry.SetApplicationVersion(u"1.0.0");
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatLogLine(entry));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(FormatLogLineBench)->Name("FormatLogLine/error")->Arg(0);
BENCHMARK(FormatLogLineBench)->Name("FormatLogLine/message")->Arg(1);

}  // namespace
