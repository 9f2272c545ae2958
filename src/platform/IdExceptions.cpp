/*
 * Builds the messages of the socket-level failures, each of which also carries a system error code
 * that a caller can read back through LastError.
 */
#include "platform/IdExceptions.h"

#include <cerrno>
#include <string>

#include "platform/TextConversion.h"

// The code goes through std::to_string and is then widened to UTF-16, so the number shows in
// decimal inside the message.
EIdSocketError::EIdSocketError(int lastError, const std::u16string& message)
    : EIdException(u"Socket Error # " + Utf8ToUtf16(std::to_string(lastError)) + u": " + message),
      FLastError(lastError) {}

// A resolve failure has no system code of its own, so LastError is 0 for it.
EIdResolveError::EIdResolveError(const std::u16string& host, const std::u16string& reason)
    : EIdSocketError(0, u"Could not resolve host \"" + host + u"\": " + reason) {}

// ENOTCONN and ETIMEDOUT give these states the matching system codes.
EIdNotConnected::EIdNotConnected() : EIdSocketError(ENOTCONN, u"Not Connected") {}

EIdWriteTimeout::EIdWriteTimeout() : EIdSocketError(ETIMEDOUT, u"Write timed out.") {}
