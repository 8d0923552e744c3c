#pragma once
// One message of a lobby connection: typed writers and readers over a byte buffer with a
// single position, and a next pointer for the connection's queues. Writers answer 1 when the
// field went in and 0 otherwise; readers answer 1 on success and 0 on failure (a number reader
// that fails leaves 0). Texts and blobs come back as new zero-terminated arrays (delete[]).
// Operations a packet kind does not support answer 0 (or -1 for the message-type readers).
// The queue link, data type, address and the string form are the same for every kind.
#include <memory>

namespace online {

class DataPacket {
public:
    virtual ~DataPacket() = default;

    virtual int addByte(unsigned char value) = 0;
    virtual int getByte(unsigned char& value) = 0;
    virtual int addInt(int value) = 0;
    virtual int getInt(int& value) = 0;
    virtual int addFloat(float value) = 0;
    virtual int getFloat(float& value) = 0;
    virtual int addShort(short value) = 0;
    virtual int getShort(short& value) = 0;
    virtual int addByteLenString(char const*, unsigned char) { return 0; }
    virtual int getByteLenString(char*&, unsigned char&) { return 0; }
    virtual int addByteLenWideString(wchar_t const*, unsigned char) { return 0; }
    virtual int getByteLenWideString(wchar_t*&, unsigned char&) { return 0; }
    virtual int addQueryString(char const*, short) { return 0; }
    virtual int addShortLenString(char const*, short) { return 0; }
    virtual int getShortLenString(char*&, short&) { return 0; }
    virtual int addShortLenWideString(wchar_t const*, short) { return 0; }
    virtual int getShortLenWideString(wchar_t*&, short&) { return 0; }
    virtual int addBlob(char*, short) { return 0; }
    virtual int getBlob(char*&, short&) { return 0; }
    virtual int addPacket(DataPacket* other) = 0;
    virtual int getPacket(DataPacket*& out) = 0;
    virtual void packMessage() = 0;
    virtual int getMessageLen() = 0;
    virtual unsigned char* getMessageBody() = 0;
    virtual int setMessageBody(unsigned char* bytes, int length) = 0;
    virtual DataPacket* getNextPacket() { return m_next; }
    virtual void setNextPacket(DataPacket* next) { m_next = next; }
    virtual int getDataType() { return m_dataType; }
    virtual void setDataType(int type) { m_dataType = type; }
    virtual int getPort() { return m_port; }
    virtual void setPort(int port) { m_port = port; }
    virtual char* getIP() { return m_ip.get(); }
    // Keeps a copy.
    virtual void setIP(char* ip);
    virtual bool IsSendByTcp() { return getDataType() == 1 || getDataType() == 3; }
    virtual bool IsSendByUdp() { return getDataType() == 2; }
    // The message length as two big-endian bytes, then the message. length gives the size of
    // out and comes back as the bytes written; 0 and nothing written when they do not fit.
    virtual int Packet2String(char* out, int& length);
    // The reverse: the bytes used, or -1 when the length is negative or runs past them.
    virtual int String2Packet(char* bytes, int length);
    virtual void InitMessage(int) {}
    virtual int GetMessageType() { return -1; }
    virtual void InitMMOMessage(short) {}
    virtual int GetMMOMessageType() { return -1; }

protected:
    // Not owned: the queue the packet is in owns it.
    DataPacket* m_next = nullptr;
    // 1 and 3 travel by TCP, 2 by UDP.
    int m_dataType = 1;
    std::unique_ptr<char[]> m_ip;
    int m_port = 0;
};

} // namespace online
