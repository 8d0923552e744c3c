#pragma once
// The message buffer: grows by doubling from 1024 bytes up to 10240. The first two bytes
// hold the body length (big-endian), then the fields: numbers big-endian, a float as the
// big-endian bytes of its bit pattern, texts and blobs as a u16 length and the bytes.
#include "Multiplayer/Net/CMessage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CDefaultMessage : public CMessage {
public:
    static constexpr short kInitialCapacity = 1024;
    static constexpr short kMaxCapacity = 10240;
    static constexpr short kHeaderSize = 2;

    CDefaultMessage();
    // A copy of the other message's whole packed body.
    explicit CDefaultMessage(CMessage& other);
    CDefaultMessage(CDefaultMessage const&) = delete;
    CDefaultMessage& operator=(CDefaultMessage const&) = delete;

    bool addByte(unsigned char value) override;
    bool getByte(unsigned char& value) override;
    bool addInt(int value) override;
    bool getInt(int& value) override;
    bool addFloat(float value) override;
    bool getFloat(float& value) override;
    bool addShort(short value) override;
    bool getShort(short& value) override;
    bool addShort(unsigned short value) override;
    bool getShort(unsigned short& value) override;
    bool addString(char* text, short length) override;
    bool getString(char*& text, short& length) override;
    bool addBlob(char* data, short length) override;
    bool getBlob(char*& data, short& length) override;
    void packMessage() override;
    short getMessageLen() override;
    unsigned char* getMessageBody() override { return m_buffer.get(); }
    bool setMessageBody(unsigned char* bytes, short length) override;
    bool WillBeOverflow(int size) override;
    bool AllocateMoreMomery() override;

    short Capacity() const { return m_capacity; }
    short Cursor() const { return m_cursor; }

    static bool isHostBigEndian() { return false; }
    static bool sm_bIsHostBigEndian;

protected:
    // Makes room for size more bytes at the cursor, growing as often as needed.
    bool Reserve(int size);
    // Writes the size bytes of a field at the cursor through an in-place writer, growing
    // first; false, writing nothing, when the message cannot hold them.
    template <class Write>
    bool Put(int size, Write write);
    bool GetBigEndian(uint32_t& value, int width);
    bool AddCounted(char const* data, short length);
    bool GetCounted(char*& data, short& length);

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    short m_capacity = kInitialCapacity;
    short m_maxCapacity = kMaxCapacity;
    short m_cursor = kHeaderSize;
    short m_length = kHeaderSize;
};
