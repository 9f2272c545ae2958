#pragma once

#include "link/KolvexClientTypes.h"
#include "link/TessaronDataEvents.h"

// Decodes one server command (codes 1001 to 1012) and raises its event when that is set. Other
// codes and 1010 are ignored without a trace. A payload whose counts, lengths or HeaderSize
// reach beyond its Size bytes is dropped with one error line; a failing handler's exception
// passes on to the caller.
void ProcessServerCommand(const TTessaronDataEvents& events, const TKolvexClientPacketHeader& header,
                          const TIdBytes& data);

// The same, except that a payload that breaks its limits is refused with EInvalidServerPayload
// (link/ServerPayloadReader.h) instead of being logged.
void DecodeServerCommand(const TTessaronDataEvents& events, const TKolvexClientPacketHeader& header,
                         const TIdBytes& data);
