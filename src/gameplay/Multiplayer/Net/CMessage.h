#pragma once
// A network message under construction or being read: typed fields behind a two-byte
// big-endian length. Builders add fields, then pack; readers are given a whole message and
// take the fields back in order, each read checked against the message length.
class CMessage {
public:
    virtual ~CMessage() = default;

    virtual bool addByte(unsigned char value) = 0;
    virtual bool getByte(unsigned char& value) = 0;
    virtual bool addInt(int value) = 0;
    virtual bool getInt(int& value) = 0;
    virtual bool addFloat(float value) = 0;
    virtual bool getFloat(float& value) = 0;
    virtual bool addShort(short value) = 0;
    virtual bool getShort(short& value) = 0;
    virtual bool addShort(unsigned short value) = 0;
    virtual bool getShort(unsigned short& value) = 0;
    // Texts and blobs come back as new zero-terminated copies (release with delete[]).
    virtual bool addString(char* text, short length) = 0;
    virtual bool getString(char*& text, short& length) = 0;
    virtual bool addBlob(char* data, short length) = 0;
    virtual bool getBlob(char*& data, short& length) = 0;
    virtual void packMessage() = 0;
    virtual short getMessageLen() = 0;
    virtual unsigned char* getMessageBody() = 0;
    virtual bool setMessageBody(unsigned char* bytes, short length) = 0;
    virtual bool WillBeOverflow(int size) = 0;
    virtual bool AllocateMoreMomery() = 0;
};
