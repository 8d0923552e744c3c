#pragma once
// Musepack stream version 8 through libmpcdec, fed from the cursor's stream cursor. Seeks reach
// frame 0 only.
#include <cstdint>

#include <mpc/mpcdec.h>

#include "audex/decoder/DecoderInterface.h"

namespace audex {

struct DecoderMPC8Params {
    int32_t samplingRateOverride = 0;
};

class DecoderMPC8 : public DecoderInterface {
public:
    explicit DecoderMPC8(DecoderMPC8Params const* params);
    DecoderCursorInterface* CreateNewCursor(StreamCursorInterface* streamCursor) override;
    void DestroyCursor(DecoderCursorInterface* cursor) override;
    int GetType() override { return 3; }
    void* GetParam() override { return nullptr; }
    int32_t SamplingRateOverride() const { return mSamplingRateOverride; }

private:
    int32_t mSamplingRateOverride = -1;
};

class DecoderMPC8Cursor : public DecoderCursorInterface {
public:
    DecoderMPC8Cursor(DecoderMPC8* decoder, StreamCursorInterface* streamCursor);
    ~DecoderMPC8Cursor() override;
    int Decode(void* dst, int bytes) override;
    bool HasData() override;
    int Seek(unsigned int frame) override;

    // 16-bit samples from the library's floats: scaled by 32768, truncated, saturated.
    static void ConvertFloatToShort(float const* in, int16_t* out, int count);

private:
    int Deliver(int16_t* out, int frames);

    uint32_t mFramePosition = 0;
    int32_t mFramesInBuffer = 0;
    int32_t mReadIndex = 0;
    mpc_demux* mDemux = nullptr;
    mpc_reader mReader{};
    float* mFrameBuffer = nullptr;
};

// params points to a DecoderMPC8Params or is null.
DecoderInterface* DecoderMPC8Factory(void* params);

} // namespace audex
