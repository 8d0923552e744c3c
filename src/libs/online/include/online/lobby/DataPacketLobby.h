#pragma once
// A packet of the lobby format: two reserved length bytes, then big-endian numbers (floats
// least significant byte first), short-length strings and blobs. The buffer starts at 4096
// bytes and doubles as fields need room, up to what the 16-bit length can frame. Reads never
// pass the message length.
#include "online/lobby/DataPacket.h"

#include <vnf/base/ByteReader.h>

#include <memory>

namespace online {

class DataPacketLobby : public DataPacket {
public:
    static constexpr int kInitialCapacity = 4096;
    // The frame's length field is 16 bits: a longer message could not be sent whole.
    static constexpr int kMaxCapacity = 65536;

    DataPacketLobby();
    explicit DataPacketLobby(DataPacket* other);
    DataPacketLobby(DataPacketLobby const&) = delete;
    DataPacketLobby& operator=(DataPacketLobby const&) = delete;
    ~DataPacketLobby() override;

    int addByte(unsigned char value) override;
    int getByte(unsigned char& value) override;
    int addInt(int value) override;
    int getInt(int& value) override;
    int addFloat(float value) override;
    int getFloat(float& value) override;
    int addShort(short value) override;
    int getShort(short& value) override;
    int addQueryString(char const* text, short length) override;
    int addShortLenString(char const* text, short length) override;
    int getShortLenString(char*& text, short& length) override;
    int addBlob(char* data, short length) override;
    int getBlob(char*& data, short& length) override;
    int addPacket(DataPacket* other) override;
    int getPacket(DataPacket*& out) override;
    void packMessage() override;
    int getMessageLen() override { return m_length; }
    unsigned char* getMessageBody() override { return m_buffer.get(); }
    int setMessageBody(unsigned char* bytes, int length) override;
    void InitMessage(int id) override;
    int GetMessageType() override;
    void InitMMOMessage(short id) override;
    int GetMMOMessageType() override;

    int capacity() const { return m_capacity; }
    int position() const { return m_position; }

private:
    bool reserve(int n);
    // Writes a field of n bytes at the position through an in-place writer, growing first;
    // 1, or 0 with nothing written when the packet cannot hold it.
    template <class Write>
    int put(int n, Write write);
    // The message from the position on (empty when the position is outside it).
    vnf::ByteReader rest() const;
    bool getBigEndian(unsigned& value, int width);
    int addRaw(void const* bytes, int n);
    // Reads a 16-bit length that the message still holds; the position is kept on failure.
    bool takeCounted(short& n);
    // A new zero-terminated copy of the next n bytes, which are then skipped.
    char* copyOut(short n);
    // How many bytes of the message are left to read.
    int remaining() const { return m_length - m_position; }

    int m_capacity = kInitialCapacity;
    std::unique_ptr<unsigned char[]> m_buffer;
    int m_position = 2;
    int m_length = 0;
};

} // namespace online
