/*
 * Checks each request built by KolvexClientRequests against hand-written bytes: the full packet
 * header and the data that follows it.
 */
#include "link/TessaronClientRequests.h"

#include <gtest/gtest.h>

namespace {

namespace Requests = KolvexClientRequests;

// One request and what it must produce; name only labels failures.
struct RequestCase {
  const char* name;
  std::unique_ptr<TKolvexClientCommand> request;
  std::uint32_t command;
  std::uint32_t headerSize;
  TIdBytes payload;
};

TEST(ClientRequests, EveryRequestBuildsItsHeaderAndPayloadBytes) {
  // Integers are big-endian and texts UTF-16 little-endian. SetPrintJobDetails(7, 300) ends
  // 0,0,1,0x2C because 300 is 0x012C. SetUserDetails(1, u"ab", u"c", true) gives job 1, byte
  // lengths 4 and 2, cancel 1, then the texts. The emoji is one surrogate pair, so its length is
  // 4.
  RequestCase cases[] = {
      {"2 reaction pmrUserDetails", Requests::SendPrintJobMessageReaction(0x01020304, pmrUserDetails), 2, 8,
       {1, 2, 3, 4, 0, 0, 0, 4}},
      {"2 reaction pmrOk", Requests::SendPrintJobMessageReaction(-1, pmrOk), 2, 8,
       {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"3 print-job details", Requests::GetPrintJobDetails(7), 3, 4, {0, 0, 0, 7}},
      {"4 cost centres", Requests::GetCostCenters(), 4, 0, {}},
      {"5 set print-job details", Requests::SetPrintJobDetails(7, 300), 5, 8, {0, 0, 0, 7, 0, 0, 1, 0x2C}},
      {"6 print-job list", Requests::GetPrintJobList(), 6, 0, {}},
      {"7 customization", Requests::GetCustomization(), 7, 0, {}},
      {"8 preview", Requests::GetPrintJobPreview(8), 8, 4, {0, 0, 0, 8}},
      {"9 empty texts", Requests::SetUserDetails(42, u"", u"", false), 9, 16,
       {0, 0, 0, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"9 two-character tag data with cancel", Requests::SetUserDetails(1, u"ab", u"c", true), 9, 16,
       {0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 'a', 0, 'b', 0, 'c', 0}},
      {"9 tag data outside the basic plane", Requests::SetUserDetails(2, u"\U0001F600", u"p", false), 9, 16,
       {0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 'p', 0}},
      {"10 delete", Requests::DeletePrintJob(10), 10, 4, {0, 0, 0, 10}},
      {"11 keep-alive", Requests::KeepAlive(), 11, 0, {}},
      {"12 customer info", Requests::GetCustomerInfo(), 12, 0, {}},
  };
  for (const RequestCase& c : cases) {
    // ASSERT_NE stops the test on a null request before it is dereferenced below.
    ASSERT_NE(c.request, nullptr) << c.name;
    // Size comes from the expected payload's length, so a length mismatch shows up here even when
    // the data check passes.
    const TKolvexClientPacketHeader expected{TKolvexClientPacketHeader::KolvexMagic, c.command,
                                             static_cast<std::uint32_t>(c.payload.size()), c.headerSize};
    EXPECT_EQ(c.request->CommandHeader(), expected) << c.name;
    EXPECT_EQ(c.request->Data(), c.payload) << c.name;
  }
}

}  // namespace
