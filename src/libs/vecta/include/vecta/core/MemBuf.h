#pragma once
// A growable byte buffer in library storage (whole files, bytecode, loads). Growth goes in
// steps of 256 bytes. A read-only buffer views the caller's bytes and never frees them.
namespace vecta {

class String;

class MemBuf {
public:
    enum read_only_enum { read_only };

    MemBuf() = default;
    MemBuf(void const* data, int length);
    explicit MemBuf(String const& text);
    MemBuf(MemBuf const& other);
    MemBuf(read_only_enum, void const* data, int length);
    ~MemBuf();

    MemBuf& operator=(MemBuf const& other);
    bool operator==(MemBuf const& other) const;
    bool operator!=(MemBuf const& other) const { return !(*this == other); }

    // 256 for 0, else n rounded up to a multiple of 256.
    static int capacity(int n);

    void reserve(int n);
    void resize(int n);
    void append(void const* src, int n);
    void append(String const& text);
    void append(MemBuf const& other);
    // Gives back the storage beyond the size.
    void shrink();

    int size() const { return mSize; }
    int capacity() const { return mCapacity; }
    unsigned char* data() { return mData; }
    unsigned char const* data() const { return mData; }
    bool isReadOnly() const { return mReadOnly; }

private:
    int mSize = 0;
    int mCapacity = 0;
    unsigned char* mData = nullptr;
    bool mReadOnly = false;
};

} // namespace vecta
