/*
 * Attach puts one lambda on each data event; every lambda formats its arguments into a single
 * string and hands it to Add, which appends it under FLock and then wakes FChanged. Calls, Clear
 * and WaitForCalls read or change the same list under that mutex, so events can be raised on one
 * thread while the test reads on another. The strings keep the order in which Add ran. The lambdas
 * capture this, so the recorder has to outlive every raise of the events it is attached to.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "link/TessaronDataEvents.h"
#include "platform/TextConversion.h"

// Subscribes to every data event and writes each call down as one line of text, so that a test
// compares what the handlers received with one string per event. Safe to wait on from another
// thread than the one that raises the events.
class TDataEventRecorder {
public:
  // Each assignment replaces whatever handler the events already had.
  void Attach(TTessaronDataEvents& events) {
    events.OnSimplePopup = [this](const std::u16string& message) { Add("SimplePopup(" + Quoted(message) + ")"); };
    events.OnPrintJobMessageAction = [this](std::int32_t id, const std::u16string& message, TPopupMessageType type) {
      Add("PrintJobMessageAction(" + std::to_string(id) + ", " + Quoted(message) + ", " +
          std::to_string(static_cast<int>(type)) + ")");
    };
    events.OnPrintJobDetails = [this](std::int32_t id, std::int32_t costCenter, const std::u16string& document,
                                      const std::u16string& printer, const std::u16string& status,
                                      const std::u16string& submitted, const std::u16string& price,
                                      const std::u16string& paperItems) {
      Add("PrintJobDetails(" + std::to_string(id) + ", " + std::to_string(costCenter) + ", " + Quoted(document) +
          ", " + Quoted(printer) + ", " + Quoted(status) + ", " + Quoted(submitted) + ", " + Quoted(price) + ", " +
          Quoted(paperItems) + ")");
    };
    events.OnCostCenterList = [this](const TKolvexClientCostCenters& costCenters) {
      std::string text = "CostCenterList[";
      // A list with records 7 and 9 gives "CostCenterList[ 7:120034 9: ]" when 7's short name
      // holds 0x12, 0x00, 0x34, 0x00 and 9's holds only zeros. An empty list gives
      // "CostCenterList[ ]".
      for (const TKolvexClientCostcenter& record : costCenters) {
        // The short name in hex, without its trailing zero bytes.
        const std::uint8_t* end = std::end(record.ShortName);
        // Only trailing zeros are cut, so the inner 0x00 of 0x12 0x00 0x34 stays. The end != begin
        // test stops the walk on an all-zero name before end[-1] would read in front of the array.
        while (end != record.ShortName && end[-1] == 0) {
          --end;
        }
        text += " " + std::to_string(record.CostCenterID) + ":" + Hex(record.ShortName, end);
      }
      Add(text + " ]");
    };
    events.OnPrintJobDetailsRequired = [this](std::int32_t id) {
      Add("PrintJobDetailsRequired(" + std::to_string(id) + ")");
    };
    events.OnPrintJobList = [this](const TKolvexClientJobIDList& ids) {
      std::string text = "PrintJobList[";
      // For example, ids {3, 5} give "PrintJobList[ 3 5 ]".
      for (const std::int32_t id : ids) {
        text += " " + std::to_string(id);
      }
      Add(text + " ]");
    };
    events.OnCustomization = [this](const std::u16string& linkText, const std::u16string& linkURL,
                                    const std::u16string& customText, std::istream& logo, bool alwaysShowDetails,
                                    bool showBalance) {
      Add("Customization(" + Quoted(linkText) + ", " + Quoted(linkURL) + ", " + Quoted(customText) + ", " +
          Stream(logo) + ", " + (alwaysShowDetails ? "true" : "false") + ", " + (showBalance ? "true" : "false") +
          ")");
    };
    // Stream reads the stream to its end, so handlers see it consumed after recording.
    events.OnPreview = [this](std::istream& preview) { Add("Preview(" + Stream(preview) + ")"); };
    events.OnUserDetailsRequired = [this](std::int32_t id, const std::u16string& document) {
      Add("UserDetailsRequired(" + std::to_string(id) + ", " + Quoted(document) + ")");
    };
    events.OnJobCode = [this](std::int32_t id, const std::u16string& document, const std::u16string& jobCode,
                              const std::u16string& price, std::int32_t pages) {
      Add("JobCode(" + std::to_string(id) + ", " + Quoted(document) + ", " + Quoted(jobCode) + ", " + Quoted(price) +
          ", " + std::to_string(pages) + ")");
    };
    events.OnCustomerInfo = [this](std::int32_t customer, std::int32_t defaultCostCenter,
                                   const std::u16string& personal, const std::u16string& budget,
                                   const std::u16string& language) {
      Add("CustomerInfo(" + std::to_string(customer) + ", " + std::to_string(defaultCostCenter) + ", " +
          Quoted(personal) + ", " + Quoted(budget) + ", " + Quoted(language) + ")");
    };
  }

  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(FLock);
    // Returns a copy, so the caller can inspect it without holding the lock while events go on
    // arriving.
    return FCalls;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(FLock);
    FCalls.clear();
  }

  // Waits until at least count events have been recorded; false after the deadline.
  bool WaitForCalls(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(FLock);
    // The predicate form also covers calls recorded before the wait began and spurious wake-ups.
    // At the deadline it returns the predicate's last value.
    return FChanged.wait_for(lock, deadline, [&] { return FCalls.size() >= count; });
  }

  // Texts appear in UTF-8 between quotes; code units outside ASCII as \uXXXX.
  static std::string Quoted(const std::u16string& text) {
    std::string quoted = "\"";
    for (const char16_t unit : text) {
      if (unit >= 0x20 && unit < 0x7F) {
        quoted += static_cast<char>(unit);
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
        quoted += escaped;
      }
    }
    return quoted + "\"";
  }

private:
  template <typename Iterator>
  static std::string Hex(Iterator first, Iterator last) {
    std::string text;
    for (; first != last; ++first) {
      // Two hex digits and the terminating zero.
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(*first));
      text += digits;
    }
    return text;
  }

  // A stream as its position, then its bytes in hex: "@0 010203".
  static std::string Stream(std::istream& stream) {
    // If the stream has already failed, tellg gives -1 and the text starts "@-1".
    const auto position = static_cast<long long>(stream.tellg());
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // Copying into uint8_t keeps each byte within 0..255, so a byte 0xFF prints as "FF" rather
    // than a sign-extended value. A stream at position 0 holding 1, 2, 3 gives "@0 [010203]".
    std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
    return "@" + std::to_string(position) + " [" + Hex(raw.begin(), raw.end()) + "]";
  }

  void Add(std::string call) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FCalls.push_back(std::move(call));
    }
    // The notify comes after the lock is released, so a woken waiter does not block straight away
    // on the mutex. The push happened under the lock, so the waiter's predicate sees it.
    FChanged.notify_all();
  }

  // mutable so that the const Calls can lock it.
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::string> FCalls;
};
