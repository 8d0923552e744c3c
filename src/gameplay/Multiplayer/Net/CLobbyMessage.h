#pragma once
// A message buffer in the lobby server's layout: after the length come the bytes 1 and 2 and
// the i32 message type.
#include "Multiplayer/Net/CDefaultMessage.h"

class CLobbyMessage : public CDefaultMessage {
public:
    CLobbyMessage() = default;
    explicit CLobbyMessage(CMessage& other) : CDefaultMessage(other) {}

    bool InitMessage(int type);
    // The next i32 or byte of a message being read; 0 when it is not there.
    int GetMessageType();
    int getType() { return GetMessageType(); }
    unsigned char getBaseType() { return NextByte(); }
    unsigned char getSubType() { return NextByte(); }
    unsigned char getOperType() { return NextByte(); }

private:
    unsigned char NextByte();
};
