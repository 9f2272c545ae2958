#pragma once

#include <exception>
#include <string>

// Base of every failure the client raises itself: a message (UTF-16, as every text in memory)
// and a help-context number, which the facade's construction failure logs as its error code.
class EKolvexException : public std::exception {
public:
  explicit EKolvexException(std::u16string message, int helpContext = 0);

  const std::u16string& Message() const noexcept { return FMessage; }
  int HelpContext() const noexcept { return FHelpContext; }
  const char* what() const noexcept override { return FMessageUtf8.c_str(); }

private:
  std::u16string FMessage;
  std::string FMessageUtf8;
  int FHelpContext;
};

// The message of the failure being handled, for log lines: the client's own message, or the
// standard library's text for any other failure. Call only inside a catch block.
std::u16string CurrentExceptionMessage();
// The help-context number of the failure being handled, the error code of its log line; 0 for a
// failure not of the client's own. Call only inside a catch block.
int CurrentExceptionHelpContext();

// Raised when a read or write of a payload field would reach outside the payload.
class EPayloadRangeError : public EKolvexException {
public:
  using EKolvexException::EKolvexException;
};
