#pragma once
// An embedded video stream (DefineVideoStream) and its frames (VideoFrame). The system has no
// video decoder: the stream's size and settings are kept, frame data is not.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

class MovieDefinition;

class VideoStreamDefinition : public CharacterDef {
public:
    static constexpr int kClassId = 12;

    using CharacterDef::CharacterDef;

    bool is(int classId) const override { return classId == kClassId || CharacterDef::is(classId); }
    // The body after the stream id: 60 the stream's header, 61 one frame; other codes nothing.
    void read(Stream* in, int code, MovieDefinition* movie);
    void getBound(Rect* bound) override;
    Character* createCharacterInstance(Character* parent, int id) override;

    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    int getDeblocking() const { return mDeblocking; }
    bool getSmoothing() const { return mSmoothing; }
    int getCodecId() const { return mCodecId; }
    // One entry per frame; every entry stays null without a decoder.
    array<void*> const& getFrames() const { return mFrames; }

private:
    std::uint16_t mWidth = 0;
    std::uint16_t mHeight = 0;
    std::uint8_t mDeblocking = 0;
    bool mSmoothing = false;
    std::uint8_t mCodecId = 0;
    array<void*> mFrames;
};

} // namespace vecta
