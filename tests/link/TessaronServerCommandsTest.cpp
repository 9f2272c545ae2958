/*
 * Checks ProcessServerCommand, which decodes one server command's header and payload into a call
 * on TTessaronDataEvents. Each handler is attached through TDataEventRecorder, which turns each
 * call into a string to compare, while TLogLineRecorder catches any log line. Well-formed payloads
 * must give exactly one call and no line. Unknown codes and unassigned handlers must give nothing.
 * A handler's exception must reach the caller. Each payload that breaks a limit must be dropped
 * with one error line and leave later commands working.
 */
#include "link/TessaronServerCommands.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "DataEventRecorder.h"
#include "LogLineRecorder.h"
#include "PayloadBuilder.h"

namespace {

// expected is the recorder's text for the single call the command must produce.
struct DecodeCase {
  const char* name;
  TServerCommand command;
  std::string expected;
};

// A received payload carries the sender's padding up to the next 16-byte block.
TIdBytes Padded(TIdBytes bytes) {
  // Appends 0xEE until the length is a multiple of 16, e.g. 10 bytes become 16. Header.Size still
  // holds the unpadded length, so the decoder has to stop at Size rather than at the data's end;
  // an empty payload stays empty.
  while (bytes.size() % 16 != 0) {
    bytes.push_back(0xEE);
  }
  return bytes;
}

// The cases pin the layouts. In 1002, bytes 0,0,1,4 read as one integer are 260, yet the action is
// 4, the byte at offset 7. In 1003 the third text has byte length 5, x,0,y,0,Z, and decodes as
// "xy", dropping the odd byte. For 1004 each record is 34 bytes: a little-endian ID (FE FF FF FF
// is -2) and 30 name bytes. In 1006 the IDs start at HeaderSize, so with HeaderSize 8 the 99 is
// skipped. For 1005 and 1009 the fields sit at fixed offsets whatever HeaderSize says.
std::vector<DecodeCase> DecodeCases() {
  // 1007 has the logo third in the payload but fourth among the event's arguments, and a flag of 2
  // counts as true. 1011's fourth integer, 3, becomes the last argument, and 1012's fifth, 77,
  // becomes the second.
  return {
      {"1001 message", ServerCommand(1001, 4, TPayloadBuilder().Int(4).Text(u"hi")), R"(SimplePopup("hi"))"},
      {"1001 text outside the basic plane", ServerCommand(1001, 4, TPayloadBuilder().Int(4).Text(u"\U0001F600")),
       R"(SimplePopup("\uD83D\uDE00"))"},
      {"1002 type byte at offset 7 (260 is 4)",
       ServerCommand(1002, 12, TPayloadBuilder().Int(7).Raw({0, 0, 1, 4}).Int(6).Text(u"abc")),
       R"(PrintJobMessageAction(7, "abc", 4))"},
      {"1003 byte lengths 0 and 5",
       ServerCommand(1003, 32,
                     TPayloadBuilder().Int(1).Int(-2).Int(4).Int(0).Int(5).Int(2).Int(2).Int(0)
                         .Text(u"ab").Raw({'x', 0, 'y', 0, 'Z'}).Text(u"s").Text(u"p")),
       R"(PrintJobDetails(1, -2, "ab", "", "xy", "s", "p", ""))"},
      {"1004 no records", ServerCommand(1004, 4, TPayloadBuilder().Int(0)), "CostCenterList[ ]"},
      {"1004 IDs little-endian, short name as it came",
       ServerCommand(1004, 4,
                     TPayloadBuilder().Int(2).Raw({1, 0, 0, 0, 'A', 'B'}).Zeros(28).Raw({0xFE, 0xFF, 0xFF, 0xFF})
                         .Zeros(29).Raw({0x80})),
       "CostCenterList[ 1:4142 -2:" + std::string(2 * 29, '0') + "80 ]"},
      {"1006 no IDs", ServerCommand(1006, 4, TPayloadBuilder().Int(0)), "PrintJobList[ ]"},
      {"1006 IDs from HeaderSize on", ServerCommand(1006, 8, TPayloadBuilder().Int(2).Int(99).Int(5).Int(-1)),
       "PrintJobList[ 5 -1 ]"},
      {"1005 HeaderSize 0", ServerCommand(1005, 0, TPayloadBuilder().Int(42)), "PrintJobDetailsRequired(42)"},
      {"1005 HeaderSize beyond the payload", ServerCommand(1005, 1000, TPayloadBuilder().Int(42)),
       "PrintJobDetailsRequired(42)"},
      {"1007 arguments reordered, Booleans 0 and 2",
       ServerCommand(1007, 24,
                     TPayloadBuilder().Int(4).Int(6).Int(3).Int(2).Int(0).Int(2)
                         .Text(u"ab").Text(u"url").Raw({1, 2, 3}).Text(u"c")),
       R"(Customization("ab", "url", "c", @0 [010203], false, true))"},
      {"1007 logo length 0",
       ServerCommand(1007, 24,
                     TPayloadBuilder().Int(2).Int(2).Int(0).Int(4).Int(1).Int(0).Text(u"a").Text(u"b").Text(u"cd")),
       R"(Customization("a", "b", "cd", @0 [], true, false))"},
      {"1008 preview", ServerCommand(1008, 4, TPayloadBuilder().Int(3).Raw({9, 8, 7})), "Preview(@0 [090807])"},
      {"1009 HeaderSize 8", ServerCommand(1009, 8, TPayloadBuilder().Int(42).Int(6).Text(u"doc")),
       R"(UserDetailsRequired(42, "doc"))"},
      {"1009 text at offset 8 whatever HeaderSize says",
       ServerCommand(1009, 12, TPayloadBuilder().Int(42).Int(6).Text(u"doc")), R"(UserDetailsRequired(42, "doc"))"},
      {"1011 job code", ServerCommand(1011, 20, TPayloadBuilder().Int(5).Int(4).Int(2).Int(3).Int(6)
                                                    .Text(u"ab").Text(u"c").Text(u"1.5")),
       R"(JobCode(5, "ab", "c", "1.5", 3))"},
      {"1012 default cost centre second",
       ServerCommand(1012, 20, TPayloadBuilder().Int(9).Int(4).Int(2).Int(4).Int(77)
                                   .Text(u"10").Text(u"5").Text(u"es")),
       R"(CustomerInfo(9, 77, "10", "5", "es"))"},
  };
}

// Fresh recorders and events for each case, so no call or log line carries over between cases.
TEST(ServerCommands, EveryCommandDecodesIntoItsEventArguments) {
  for (const DecodeCase& c : DecodeCases()) {
    TLogLineRecorder log;
    TTessaronDataEvents events;
    TDataEventRecorder recorder;
    recorder.Attach(events);

    // Only this test pads the data; the hostile cases pass it exactly as long as Size says.
    ProcessServerCommand(events, c.command.Header, Padded(c.command.Data));

    EXPECT_EQ(recorder.Calls(), std::vector<std::string>{c.expected}) << c.name;
    EXPECT_TRUE(log.Lines().empty()) << c.name;
  }
}

// events stays default-constructed with no handler assigned, so every decoded value must be
// discarded without a throw or a log line.
TEST(ServerCommands, UnassignedEventsDropTheDecodedValuesSilently) {
  TLogLineRecorder log;
  const TTessaronDataEvents events;
  for (const DecodeCase& c : DecodeCases()) {
    EXPECT_NO_THROW(ProcessServerCommand(events, c.command.Header, Padded(c.command.Data))) << c.name;
  }
  EXPECT_TRUE(log.Lines().empty());
}

TEST(ServerCommands, CodesWithoutParserAreIgnoredWithoutTrace) {
  TLogLineRecorder log;
  TTessaronDataEvents events;
  TDataEventRecorder recorder;
  recorder.Attach(events);

  // Each of these codes claims a valid-looking 8-byte Size with a 4-byte header, yet must produce
  // neither a call nor a log line.
  for (const std::uint32_t code : {1010u, 1000u, 1013u, 0u, 1u, 0xFFFFFFFFu}) {
    ProcessServerCommand(events, {TKolvexClientPacketHeader::KolvexMagic, code, 8, 4}, TIdBytes{0, 0, 0, 2, 'a', 0});
  }
  // Shows the same events still work afterwards: Size 4 with data 0,0,0,3 gives job 3.
  ProcessServerCommand(events, {TKolvexClientPacketHeader::KolvexMagic, 1005, 4, 4}, TIdBytes{0, 0, 0, 3});

  EXPECT_EQ(recorder.Calls(), std::vector<std::string>{"PrintJobDetailsRequired(3)"});
  EXPECT_TRUE(log.Lines().empty());
}

// The handler's exception must reach the caller unchanged; ProcessServerCommand itself writes no
// line for it.
TEST(ServerCommands, FailingHandlerPassesItsFailureOnWithoutALogLine) {
  TLogLineRecorder log;
  TTessaronDataEvents events;
  events.OnCustomization = [](const std::u16string&, const std::u16string&, const std::u16string&,
                              std::istream& logo, bool, bool) {
    // The payload's logo length is 2 and its bytes are 1,2, so the stream must yield 1 first.
    EXPECT_EQ(logo.get(), 1);
    throw std::runtime_error("handler failed");
  };
  // Lengths 0,0,2,0 and both flags 0, so the payload carries only the two logo bytes.
  const TServerCommand customization = ServerCommand(
      1007, 24, TPayloadBuilder().Int(0).Int(0).Int(2).Int(0).Int(0).Int(0).Raw({1, 2}));

  EXPECT_THROW(ProcessServerCommand(events, customization.Header, customization.Data), std::runtime_error);
  EXPECT_TRUE(log.Lines().empty());
}

struct HostileCase {
  const char* name;
  TServerCommand command;
};

// Overrides Size after ServerCommand set it from the data, so Size can disagree with the bytes
// that arrived.
TServerCommand WithSize(TServerCommand command, std::uint32_t size) {
  command.Header.Size = size;
  return command;
}

// Each payload breaks one limit. The arrays are exactly as long as they are, without slack, so
// that a read past them is caught by the address sanitizer.
std::vector<HostileCase> HostileCases() {
  // The texts "ab", "c" and "1" take exactly 4, 2 and 2 bytes. A price length of 4 thus runs 2
  // bytes past Size, and a document length of -4 is negative.
  const auto jobCode = [](std::int32_t documentLength, std::int32_t priceLength) {
    return TPayloadBuilder().Int(5).Int(documentLength).Int(2).Int(3).Int(priceLength).Text(u"ab").Text(u"c").Text(u"1");
  };
  // Some limits target arithmetic: in "1006 huge count" 0x40000000 IDs of 4 bytes make 2^32, which
  // is 0 in 32 bits. "1004 huge count" times 34 bytes also exceeds 32 bits. HeaderSize 0x80000000
  // is negative when read signed.
  return {
      {"1001 negative length", ServerCommand(1001, 4, TPayloadBuilder().Int(-2).Text(u"hi"))},
      {"1001 text past Size", ServerCommand(1001, 4, TPayloadBuilder().Int(6).Text(u"hi"))},
      {"1001 huge length", ServerCommand(1001, 4, TPayloadBuilder().Int(0x7FFFFFFF).Text(u"hi"))},
      {"1001 HeaderSize past Size", ServerCommand(1001, 9, TPayloadBuilder().Int(0).Text(u"hi"))},
      {"1001 HeaderSize negative", ServerCommand(1001, 0x80000000u, TPayloadBuilder().Int(0).Text(u"hi"))},
      {"1001 fixed part past Size", ServerCommand(1001, 0, TPayloadBuilder().Raw({0, 0}))},
      {"1001 Size larger than what arrived", WithSize(ServerCommand(1001, 4, TPayloadBuilder().Int(8).Text(u"hi")), 12)},
      {"1001 Size negative", WithSize(ServerCommand(1001, 4, TPayloadBuilder().Int(4).Text(u"hi")), 0x80000000u)},
      {"1002 fixed part past Size", ServerCommand(1002, 8, TPayloadBuilder().Int(7).Int(1))},
      {"1002 negative length", ServerCommand(1002, 12, TPayloadBuilder().Int(7).Int(1).Int(-1))},
      {"1002 text past Size", ServerCommand(1002, 12, TPayloadBuilder().Int(7).Int(1).Int(4).Text(u"a"))},
      {"1003 fixed part past Size", ServerCommand(1003, 28, TPayloadBuilder().Int(1).Int(2).Zeros(20))},
      {"1003 one negative length",
       ServerCommand(1003, 32, TPayloadBuilder().Int(1).Int(2).Int(0).Int(0).Int(-4).Int(0).Int(0).Int(0).Zeros(4))},
      {"1003 last text past Size",
       ServerCommand(1003, 32, TPayloadBuilder().Int(1).Int(2).Int(2).Int(2).Int(2).Int(2).Int(2).Int(4).Zeros(12))},
      {"1004 negative count", ServerCommand(1004, 4, TPayloadBuilder().Int(-1).Zeros(34))},
      {"1004 one record too many", ServerCommand(1004, 4, TPayloadBuilder().Int(2).Zeros(34))},
      {"1004 huge count", ServerCommand(1004, 4, TPayloadBuilder().Int(0x7FFFFFFF).Zeros(34))},
      {"1004 HeaderSize past Size", ServerCommand(1004, 40, TPayloadBuilder().Int(0).Zeros(34))},
      {"1004 record cut short", ServerCommand(1004, 4, TPayloadBuilder().Int(1).Zeros(33))},
      {"1005 fixed part past Size", ServerCommand(1005, 0, TPayloadBuilder().Raw({0, 0, 1}))},
      {"1006 negative count", ServerCommand(1006, 4, TPayloadBuilder().Int(-3).Int(1))},
      {"1006 count past Size", ServerCommand(1006, 4, TPayloadBuilder().Int(3).Int(1).Int(2))},
      {"1006 huge count", ServerCommand(1006, 4, TPayloadBuilder().Int(0x40000000).Int(1))},
      {"1006 HeaderSize past Size", ServerCommand(1006, 12, TPayloadBuilder().Int(0).Int(1))},
      {"1007 fixed part past Size", ServerCommand(1007, 20, TPayloadBuilder().Int(0).Int(0).Int(0).Int(0).Int(0))},
      {"1007 negative logo length",
       ServerCommand(1007, 24, TPayloadBuilder().Int(0).Int(0).Int(-8).Int(0).Int(0).Int(0).Zeros(8))},
      {"1007 logo past Size",
       ServerCommand(1007, 24, TPayloadBuilder().Int(2).Int(2).Int(9).Int(0).Int(0).Int(0).Text(u"ab").Zeros(6))},
      {"1007 custom text past Size",
       ServerCommand(1007, 24, TPayloadBuilder().Int(0).Int(0).Int(1).Int(4).Int(0).Int(0).Zeros(4))},
      {"1008 negative length", ServerCommand(1008, 4, TPayloadBuilder().Int(-1).Zeros(4))},
      {"1008 preview past Size", ServerCommand(1008, 4, TPayloadBuilder().Int(5).Zeros(4))},
      {"1008 HeaderSize past Size", ServerCommand(1008, 9, TPayloadBuilder().Int(0).Zeros(4))},
      {"1009 fixed part past Size", ServerCommand(1009, 8, TPayloadBuilder().Int(42))},
      {"1009 negative length", ServerCommand(1009, 8, TPayloadBuilder().Int(42).Int(-2).Text(u"d"))},
      {"1009 name past Size", ServerCommand(1009, 8, TPayloadBuilder().Int(42).Int(4).Text(u"d"))},
      // The padding behind Size is no part of the text.
      {"1009 name in the padding", WithSize(ServerCommand(1009, 8, TPayloadBuilder().Int(42).Int(6).Text(u"doc")), 12)},
      {"1011 fixed part past Size", ServerCommand(1011, 16, TPayloadBuilder().Int(5).Int(0).Int(0).Int(1))},
      {"1011 negative length", ServerCommand(1011, 20, jobCode(-4, 2))},
      {"1011 price past Size", ServerCommand(1011, 20, jobCode(4, 4))},
      {"1012 fixed part past Size", ServerCommand(1012, 20, TPayloadBuilder().Int(9).Int(0).Int(0).Int(0))},
      {"1012 negative length",
       ServerCommand(1012, 20, TPayloadBuilder().Int(9).Int(0).Int(-2).Int(0).Int(7).Zeros(2))},
      {"1012 language code past Size",
       ServerCommand(1012, 20, TPayloadBuilder().Int(9).Int(0).Int(0).Int(4).Int(7).Text(u"e"))},
  };
}

// After each rejected payload, the valid 1009 command must still decode on the same events, so a
// rejected payload leaves no state behind.
TEST(ServerCommands, HostilePayloadIsDroppedWithOneLineAndTheNextCommandIsProcessed) {
  const TServerCommand next = ServerCommand(1009, 8, TPayloadBuilder().Int(42).Int(6).Text(u"doc"));
  for (const HostileCase& c : HostileCases()) {
    TLogLineRecorder log;
    TTessaronDataEvents events;
    TDataEventRecorder recorder;
    recorder.Attach(events);

    // No padding here, so any read past Size also reads past the array's end, where the address
    // sanitizer reports it.
    EXPECT_NO_THROW(ProcessServerCommand(events, c.command.Header, c.command.Data)) << c.name;
    EXPECT_TRUE(recorder.Calls().empty()) << c.name;
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].Level, llError) << c.name;
    EXPECT_EQ(lines[0].Code, 2) << c.name;
    // The line must name the command's code, e.g. "command 1004", so a dropped payload can be
    // traced to its command.
    EXPECT_NE(lines[0].Text.find("command " + std::to_string(c.command.Header.Command)), std::string::npos)
        << c.name << ": " << lines[0].Text;

    ProcessServerCommand(events, next.Header, next.Data);
    EXPECT_EQ(recorder.Calls(), std::vector<std::string>{R"(UserDetailsRequired(42, "doc"))"}) << c.name;
  }
}

}  // namespace
