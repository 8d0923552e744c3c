/*
 * Supplies the seeking, byte positioning and reading that the base player leaves to each format,
 * keeping its defaults of no decoding buffers.
 */
#pragma once
// Native bank segments stored as 16-bit PCM frames.
#include "audex/decoder/AudexNativeSubDecoder.h"

namespace audex {

class AudexNativeSubDecoderPCM : public AudexNativeSubDecoder {
public:
    AudexNativeSubDecoderPCM(StreamCursorInterface* streamCursor, NativeBank const& bank,
                             NativePlaylistsManager* playlists);
    using AudexNativeSubDecoder::Seek;

protected:
    // Declaring this overload would hide the base's one-argument Seek without the
    // using-declaration above.
    int Seek(int frame, SegmentState* slot) override;
    uint32_t GetBytePositionFromSampleOffset(uint32_t frame) const override;
    int ReadFrames(int16_t* dst, int frames, SegmentState& slot) override;
};

} // namespace audex
