#include "platform/KolvexException.h"

#include "platform/TextConversion.h"

EKolvexException::EKolvexException(std::u16string message, int helpContext)
    : FMessage(std::move(message)), FMessageUtf8(Utf16ToUtf8(FMessage)), FHelpContext(helpContext) {}
