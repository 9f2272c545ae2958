/*
 * Keeps each message in UTF-16 and UTF-8, and classifies the failure being handled by rethrowing
 * it.
 */
#include "platform/KolvexException.h"

#include "platform/TextConversion.h"

// The UTF-8 copy is made once here, so what() returns a pointer that lives as long as the
// exception.
EKolvexException::EKolvexException(std::u16string message, int helpContext)
    : FMessage(std::move(message)), FMessageUtf8(Utf16ToUtf8(FMessage)), FHelpContext(helpContext) {}

std::u16string CurrentExceptionMessage() {
  try {
    // Rethrows the active exception so that the catch clauses below can sort it by type.
    throw;
  } catch (const EKolvexException& failure) {
    return failure.Message();
  } catch (const std::exception& failure) {
    return Utf8ToUtf16(failure.what());
  } catch (...) {
    return u"unknown failure";
  }
}

int CurrentExceptionHelpContext() {
  try {
    throw;
  } catch (const EKolvexException& failure) {
    return failure.HelpContext();
  } catch (...) {
    return 0;
  }
}
