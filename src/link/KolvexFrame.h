#pragma once

#include "link/KolvexClientTypes.h"
#include "link/KolvexIPCrypt.h"
#include "platform/IOHandler.h"
#include "platform/KolvexBytes.h"

// Writes one frame encrypted with the key: the header block as one flushed write, then the
// payload, zero-padded to whole blocks, as a second one. An empty payload writes nothing more.
// The number of payload blocks follows from the payload's length, not from the header's Size.
void WriteKolvexFrame(TKolvexIPCrypt& crypt, TIdIOHandler& ioHandler, const TKolvexClientPacketHeader& header,
                      TIdBytes payload, const TAESDataBlock& key);
