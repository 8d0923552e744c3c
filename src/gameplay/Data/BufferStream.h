#pragma once
// A stream over memory: either a caller's fixed buffer or a growable buffer the stream owns.
// Mode 1 reads, mode 2 writes; with mode bit 2 a seek past the end of an owned buffer grows its
// capacity (the data size stays). A fixed buffer never grows: writes stop at its capacity.
#include "Data/Stream.h"

class BufferStream : public Stream {
public:
    BufferStream();
    BufferStream(int mode, int size, void* data);
    BufferStream(int mode, int size, void* data, bool ownsBuffer);
    ~BufferStream() override;

    // Without data the stream owns a new buffer of size bytes (size valid bytes).
    void Open(int mode, int size, void* data);
    // The same, then ownership as given: a caller may hand its buffer over for the stream to
    // free (it must come from CustomAlloc).
    void Open(int mode, int size, void* data, bool ownsBuffer);

    void Close() override;
    int Read(void* buffer, int count) override;
    int Write(void const* data, int count) override;
    void Write(Stream& source, int count) override;
    using Stream::Read;
    void Seek(int offset, int origin) override;
    int Tell() const override { return m_position; }
    int Size() const override { return m_size; }

    void ReserveBuffer(int capacity);
    unsigned char* GetPtr() { return m_buffer + m_position; }
    // Skips count bytes and answers where they start; null when fewer remain.
    unsigned char* GetBytes(int count);
    // A one-byte length n, then n bytes: *out gets a new zero-terminated copy (CustomAlloc).
    // Answers n + 1, or 0 (and null) when the length is negative or runs past the data.
    int ReadString(char** out);

    int GetCapacity() const { return m_capacity; }
    bool OwnsBuffer() const { return m_ownsBuffer; }

private:
    // Room for a write of count bytes at the position: grows an owned buffer, and answers how
    // many of them fit.
    int MakeRoom(int count);
    void FreeBuffer();

    unsigned char m_emptyByte = 0;
    int m_mode = 0;
    unsigned char* m_buffer = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    int m_position = 0;
    bool m_ownsBuffer = false;
};
