#pragma once
// Reading the text fields of a lobby message into strings.
#include "online/lobby/DataPacket.h"

#include <string>

namespace online {

// A short-length text; a zero length is an empty but complete field. False only when the
// message ends inside the field.
bool ReadText(DataPacket* packet, std::string& out);
// A blob up to its first zero byte (empty when the message ends inside it).
std::string ReadBlob(DataPacket* packet);

} // namespace online
