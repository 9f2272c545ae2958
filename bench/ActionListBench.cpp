// The window asks the action list for the next prompt every 100 ms; the worst case is a list in
// which every action was shown already, so GetAction walks all of it and finds nothing.
#include <benchmark/benchmark.h>

#include "workflow/PrintJobActions.h"

namespace {

void GetActionOverShownActions(benchmark::State& state) {
  TPrintJobActions actions(true);
  for (std::int32_t i = 0; i < state.range(0); ++i) {
    auto action = std::make_unique<TPrintJobAction>();
    action->SetPrintJobID(i);
    action->SetDetailsComplete(true);
    action->SetOnceShown(true);
    actions.Add(std::move(action));
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(actions.GetAction());
  }
}

BENCHMARK(GetActionOverShownActions)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
