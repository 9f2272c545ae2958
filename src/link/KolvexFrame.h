#pragma once

#include "link/KolvexClientTypes.h"
#include "link/KolvexIPCrypt.h"
#include "platform/IOHandler.h"
#include "platform/KolvexBytes.h"

// Writes one frame encrypted with the key: the header block as one flushed write, then the
// payload, zero-padded to whole blocks, as a second one. An empty payload writes nothing more.
// The number of payload blocks follows from the payload's length, not from the header's Size.
// When the cipher fails (ECipherUnavailable) nothing of the frame is written.
void WriteKolvexFrame(TKolvexIPCrypt& crypt, TIdIOHandler& ioHandler, const TKolvexClientPacketHeader& header,
                      TIdBytes payload, const TAESDataBlock& key);

enum class TFrameHeaderVerdict { Accepted, WrongMagic, TooLarge };

// Only the magic and the payload's size are checked; a Size that is 0x80000000 or more counts
// as no payload, as the Tessaron's own readers take it as a negative length.
TFrameHeaderVerdict CheckKolvexFrameHeader(const TKolvexClientPacketHeader& header, std::int32_t maxFrameSize);

// Reads and decrypts the payload blocks of a frame whose header was accepted into payload: Size
// bytes rounded up to whole blocks, the padding included as the sender wrote it. The payload
// grows with the blocks that arrive, to at most twice their length or 1 MiB, so that a Size
// announced but not sent costs little memory. After a failure it holds what was read so far.
void ReadKolvexFramePayload(TKolvexIPCrypt& crypt, TIdIOHandler& ioHandler, const TKolvexClientPacketHeader& header,
                            const TAESDataBlock& key, TIdBytes& payload);
