#pragma once
// Typed values over any stream, in a chosen byte order (every game caller uses little-endian).
// A read that finds fewer bytes than it needs gives zero for the missing bytes and marks the
// stream failed, so readers of outside data can refuse a truncated file as a whole.
#include "Data/Stream.h"

#include <cstdint>
#include <string>

class DataStream : public Stream {
public:
    enum Endian { kLittleEndian = 0, kBigEndian = 1 };

    DataStream(Stream& stream, Endian endian);

    int Read(void* buffer, int count) override;
    int Write(void const* data, int count) override;
    using Stream::Read;
    using Stream::Write;
    void Seek(int offset, int origin) override;
    int Tell() const override;
    int Size() const override;

    void Skip(int count);
    int ReadByte();
    int ReadUnsignedByte();
    bool ReadBoolean();
    int ReadShort();
    int ReadUnsignedShort();
    int ReadInt();
    float ReadFloat();
    // A 16-bit (ReadUTF) or 32-bit (ReadString) length n, then n bytes. At most size - 1 bytes
    // are kept (terminated); the rest is skipped. A negative length reads as empty and fails.
    void ReadUTF(char* buffer, int size);
    void ReadString(char* buffer, int size);
    // A 32-bit length n, then n bytes in a new zero-terminated buffer (CustomAlloc); null for 0,
    // and null (failed) for a negative length or one longer than what remains.
    char* ReadAndAllocateString();
    // A 32-bit length n, then n bytes into out; false (failed) for a negative length or one longer
    // than what remains.
    bool ReadString(std::string& out);
    int Peek1();
    int Peek4();

    void WriteBoolean(bool value);
    void WriteByte(int value);
    void WriteShort(int value);
    void WriteInt(int value);
    void WriteFloat(float value);
    void WriteUTF(char const* text);

    // Some read came up short or met an impossible length.
    bool Failed() const { return m_failed; }
    // Bytes left when the wrapped stream knows its size, else -1.
    std::int64_t Remaining() const;

private:
    // Bytes in the stream's order to a value.
    std::uint32_t Assemble(unsigned char const* b, int bytes) const;
    std::uint32_t ReadBits(int bytes);
    std::uint32_t PeekBits(int bytes);
    void WriteBits(std::uint32_t value, int bytes);
    void ReadCounted(char* buffer, int size, int length);

    Stream* m_stream;
    bool m_swap;
    bool m_failed = false;
};
