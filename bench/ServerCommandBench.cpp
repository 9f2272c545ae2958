// Decoding of each server command with a typical payload, handlers set as a subscriber would.
#include <benchmark/benchmark.h>

#include <map>

#include "link/PayloadBuilder.h"
#include "link/TessaronServerCommands.h"

namespace {

// Every text field uses this one value, so a command's payload size depends only on its layout.
const std::u16string Document = u"Quarterly report 2026 - final.pdf";

// In each command, the second argument to ServerCommand equals the bytes of the leading Int
// fields. For example, 1003 has two Ints plus six lengths, which is 8 × 4 = 32.
std::map<std::uint32_t, TServerCommand> TypicalCommands() {
  std::map<std::uint32_t, TServerCommand> commands;
  // Byte length of a UTF-16 text at two bytes per code unit: "4711" has 4 units, so it gives 8.
  const auto text = [](const std::u16string& value) { return static_cast<std::int32_t>(2 * value.size()); };
  commands[1001] = ServerCommand(1001, 4, TPayloadBuilder().Int(text(Document)).Text(Document));
  commands[1002] = ServerCommand(1002, 12, TPayloadBuilder().Int(7).Int(pmtAccept).Int(text(Document)).Text(Document));
  TPayloadBuilder details;
  details.Int(7).Int(3);
  for (int i = 0; i < 6; ++i) details.Int(text(Document));
  for (int i = 0; i < 6; ++i) details.Text(Document);
  commands[1003] = ServerCommand(1003, 32, details);
  TPayloadBuilder costCenters;
  costCenters.Int(20);
  // Each of the 20 entries is a 4-byte number followed by 30 zero bytes, making 34 bytes. With the
  // count, that is 4 + 20 × 34 = 684 bytes.
  for (std::uint8_t i = 0; i < 20; ++i) costCenters.Raw({i, 0, 0, 0}).Zeros(30);
  commands[1004] = ServerCommand(1004, 4, costCenters);
  commands[1005] = ServerCommand(1005, 4, TPayloadBuilder().Int(7));
  TPayloadBuilder jobs;
  jobs.Int(50);
  // The count plus 50 job numbers makes 4 + 50 × 4 = 204 bytes.
  for (int i = 0; i < 50; ++i) jobs.Int(i);
  commands[1006] = ServerCommand(1006, 4, jobs);
  // The third length, 1024, matches the 1024 zero bytes placed between the second and third texts.
  commands[1007] = ServerCommand(1007, 24, TPayloadBuilder()
                                               .Int(text(Document)).Int(text(Document)).Int(1024).Int(text(Document))
                                               .Int(1).Int(0)
                                               .Text(Document).Text(Document).Zeros(1024).Text(Document));
  // This is the largest payload here: a 64 KiB block after its length, which is what makes the
  // bytes-per-second figure meaningful.
  commands[1008] = ServerCommand(1008, 4, TPayloadBuilder().Int(64 * 1024).Zeros(64 * 1024));
  commands[1009] = ServerCommand(1009, 8, TPayloadBuilder().Int(7).Int(text(Document)).Text(Document));
  commands[1011] = ServerCommand(1011, 20, TPayloadBuilder()
                                               .Int(7).Int(text(Document)).Int(text(u"4711")).Int(12).Int(text(u"1.20"))
                                               .Text(Document).Text(u"4711").Text(u"1.20"));
  commands[1012] = ServerCommand(1012, 20, TPayloadBuilder()
                                               .Int(9).Int(text(u"10.00")).Int(text(u"250.00")).Int(text(u"en")).Int(3)
                                               .Text(u"10.00").Text(u"250.00").Text(u"en"));
  return commands;
}

// Every handler is an empty lambda, so the timing covers decoding and building the event arguments
// but no handler work.
TTessaronDataEvents SubscribedEvents() {
  TTessaronDataEvents events;
  events.OnSimplePopup = [](const std::u16string&) {};
  events.OnPrintJobMessageAction = [](std::int32_t, const std::u16string&, TPopupMessageType) {};
  events.OnPrintJobDetails = [](std::int32_t, std::int32_t, const std::u16string&, const std::u16string&,
                                const std::u16string&, const std::u16string&, const std::u16string&,
                                const std::u16string&) {};
  events.OnCostCenterList = [](const TKolvexClientCostCenters&) {};
  events.OnPrintJobDetailsRequired = [](std::int32_t) {};
  events.OnPrintJobList = [](const TKolvexClientJobIDList&) {};
  events.OnCustomization = [](const std::u16string&, const std::u16string&, const std::u16string&, std::istream&,
                              bool, bool) {};
  events.OnPreview = [](std::istream&) {};
  events.OnUserDetailsRequired = [](std::int32_t, const std::u16string&) {};
  events.OnJobCode = [](std::int32_t, const std::u16string&, const std::u16string&, const std::u16string&,
                        std::int32_t) {};
  events.OnCustomerInfo = [](std::int32_t, std::int32_t, const std::u16string&, const std::u16string&,
                             const std::u16string&) {};
  return events;
}

void DecodeServerCommandBench(benchmark::State& state) {
  // Being static, the map is built once and shared by every argument of the benchmark.
  static const auto commands = TypicalCommands();
  // at() throws for a number missing from the map, so only the map's keys are registered below.
  const TServerCommand& command = commands.at(static_cast<std::uint32_t>(state.range(0)));
  const TTessaronDataEvents events = SubscribedEvents();
  for (auto _ : state) {
    DecodeServerCommand(events, command.Header, command.Data);
  }
  state.SetItemsProcessed(state.iterations());
  // Only payload bytes are counted; the header is not.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * command.Data.size()));
}

// DenseRange covers 1001 to 1009. Since 1010 has no entry in the map, the list continues with 1011
// and 1012.
BENCHMARK(DecodeServerCommandBench)->Name("DecodeServerCommand")->DenseRange(1001, 1009)->Arg(1011)->Arg(1012);

}  // namespace
