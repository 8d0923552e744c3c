/*
 * Writes a lobby message's leading fields and reads them back in the same order.
 */
#include "Multiplayer/Net/CLobbyMessage.h"

bool CLobbyMessage::InitMessage(int type)
{
    // Stops at the first failed add; bytes already added stay.
    return addByte(1) && addByte(2) && addInt(type);
}

int CLobbyMessage::GetMessageType()
{
    int type = 0;
    getInt(type);
    return type;
}

unsigned char CLobbyMessage::NextByte()
{
    unsigned char b = 0;
    getByte(b);
    return b;
}
