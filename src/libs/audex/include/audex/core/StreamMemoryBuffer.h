#pragma once
// A stream over a block of memory. Its cursors hand out references into the block, so sound
// data held in memory reaches the decoders and the mixer without a copy.
#include <cstdint>

#include "audex/core/StreamInterface.h"

namespace audex {

struct StreamMemoryBufferParams {
    void* buffer = nullptr;
    int32_t size = 0;
    bool copyData = false;
    // The stream frees a buffer it takes over with AudexFree.
    bool adoptBuffer = false;
};

class StreamMemoryBuffer : public StreamInterface {
public:
    explicit StreamMemoryBuffer(StreamMemoryBufferParams const* params);
    ~StreamMemoryBuffer() override;

    StreamCursorInterface* CreateNewCursor() override;
    void DestroyCursor(StreamCursorInterface* cursor) override;
    int GetType() override { return 0; }

    unsigned char const* GetData() const { return mData; }

private:
    unsigned char* mData = nullptr;
    bool mOwnsData = true;
};

class StreamMemoryBufferCursor : public StreamCursorInterface {
public:
    explicit StreamMemoryBufferCursor(StreamMemoryBuffer* stream) : mStream(stream) {}

    int Seek(int offset, int origin) override;
    bool IsSeekable() override { return true; }
    int32_t Tell() override { return mPosition; }
    int32_t Read(unsigned char* buffer, int count) override;
    int32_t ReadRef(unsigned char*& buffer, int count) override;
    bool EndOfStream() override;
    bool AllowBufferReference() override { return true; }

private:
    StreamMemoryBuffer* mStream;
    int32_t mPosition = 0;
};

StreamInterface* StreamMemoryBufferFactory(void* params);

} // namespace audex
