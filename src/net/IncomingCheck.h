// The size rules of every server message the client understands: a payload
// shorter than its record, or a count whose records do not fit, makes the
// whole message invalid. GBK text fields of valid payloads are NUL-terminated
// in place (cut at a character boundary) so receivers never read past them.
#pragma once

#include "net/MsgIds.h"

// False when the message must be dropped. Ids the client does not know pass.
bool checkIncoming(ServerMsg id, char* payload, int len);

// Ensures a NUL inside the size bytes at field, cutting the text at a GBK
// character boundary when there is none.
void terminateGbkField(char* field, int size);
