#pragma once
// The game's byte stream: all game data (resources, saves, match messages) is read
// and written through one of these. Origins of Seek: 0 from the start, 1 from the current
// position, 2 from the end.
class Stream {
public:
    Stream() = default;
    virtual ~Stream();
    Stream(Stream const&) = delete;
    Stream& operator=(Stream const&) = delete;

    virtual void Close();
    // Bytes actually read or written.
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(void const* data, int count) = 0;
    virtual void Seek(int offset, int origin) = 0;
    virtual int Tell() const = 0;
    // Copies count bytes from source in chunks of at most 1024 bytes; stops early when the
    // source runs dry instead of writing what it did not give.
    virtual void Write(Stream& source, int count);
    // Reads without consuming: the position is restored.
    virtual int Peek(void* buffer, int count);
    virtual int Size() const;
    virtual bool IsAtEnd() const;

    // One byte, sign-extended; 0 past the end.
    int Read();
    bool IsOpen() const { return m_isOpen; }

protected:
    bool m_isOpen = false;
};
