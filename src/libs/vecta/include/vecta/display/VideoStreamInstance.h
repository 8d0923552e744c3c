#pragma once
// A video stream placed on the stage. A script attaches a stream object to it; without a video
// decoder no stream has frames, so it draws nothing.
#include "vecta/display/Character.h"
#include "vecta/swf/VideoStreamDefinition.h"

namespace vecta {

class VideoStreamInstance : public Character {
public:
    static constexpr int kClassId = 14;

    VideoStreamInstance(VideoStreamDefinition* definition, Player* player, Character* parent, int id);

    bool is(int classId) const override { return classId == kClassId || Character::is(classId); }
    CharacterDef* getCharacterDef() const override { return mDefinition.get_ptr(); }
    void display() override {}

    // The script's attachVideo: exactly one argument, whose object (null when it is none)
    // replaces the attached stream.
    void attachVideo(int argumentCount, RefCounted* streamObject);
    RefCounted* getStream() const { return mStream.get_ptr(); }

private:
    smart_ptr<VideoStreamDefinition> mDefinition;
    smart_ptr<RefCounted> mStream;
};

} // namespace vecta
