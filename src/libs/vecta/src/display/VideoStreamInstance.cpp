/*
 * Creates the display instance of a video stream and lets a caller attach one stream object to it;
 * the instance keeps the definition it came from and the latest stream.
 */
#include "vecta/display/VideoStreamInstance.h"

#include "vecta/core/Log.h"
#include "vecta/script/Player.h"

namespace vecta {

VideoStreamInstance::VideoStreamInstance(VideoStreamDefinition* definition, Player* player,
                                         Character* parent, int id)
    : Character(player, parent, id), mDefinition(definition)
{
}

Character* VideoStreamDefinition::createCharacterInstance(Character* parent, int id)
{
    return create<VideoStreamInstance>(this, getPlayer(), parent, id);
}

void VideoStreamInstance::attachVideo(int argumentCount, RefCounted* streamObject)
{
    // A wrong count is logged and the earlier stream stays attached.
    if (argumentCount != 1) {
        logError("attachVideo needs 1 arg\n");
        return;
    }
    mStream = streamObject;
}

} // namespace vecta
