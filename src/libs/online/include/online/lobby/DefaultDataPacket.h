#pragma once
// A packet of the simpler default format: a fixed 4096-byte buffer, big-endian numbers (floats
// least significant byte first), byte-length strings and wide strings (4 bytes a character,
// least significant first). Reads stop at the length written. The lobby client does not use it.
#include "online/lobby/DataPacket.h"

#include <memory>

namespace online {

class DefaultDataPacket : public DataPacket {
public:
    static constexpr int kCapacity = 4096;

    DefaultDataPacket();
    explicit DefaultDataPacket(DataPacket* other);
    DefaultDataPacket(DefaultDataPacket const&) = delete;
    DefaultDataPacket& operator=(DefaultDataPacket const&) = delete;

    int addByte(unsigned char value) override;
    int getByte(unsigned char& value) override;
    int addInt(int value) override;
    int getInt(int& value) override;
    int addFloat(float value) override;
    int getFloat(float& value) override;
    int addShort(short value) override;
    int getShort(short& value) override;
    int addByteLenString(char const* text, unsigned char length) override;
    int getByteLenString(char*& text, unsigned char& length) override;
    int addByteLenWideString(wchar_t const* text, unsigned char length) override;
    int getByteLenWideString(wchar_t*& text, unsigned char& length) override;
    int addPacket(DataPacket* other) override;
    int getPacket(DataPacket*& out) override;
    void packMessage() override {}
    int getMessageLen() override { return m_length; }
    unsigned char* getMessageBody() override { return m_buffer; }
    int setMessageBody(unsigned char* bytes, int length) override;

    int position() const { return m_position; }

private:
    bool fits(int n) const { return n >= 0 && m_length + n <= kCapacity; }
    // Writes a field of n bytes after the length written through an in-place writer; 1, or 0
    // with nothing written when it does not fit.
    template <class Write>
    int put(int n, Write write);
    bool take(unsigned& value, int width, bool bigEndian);

    unsigned char m_buffer[kCapacity] = {};
    int m_position = 0;
    int m_length = 0;
};

} // namespace online
