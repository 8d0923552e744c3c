/*
 * Takes the display object at a depth off the character, and puts it back when the timeline runs
 * in reverse. Going back, it finds the last add or replace record for that depth and executes that
 * again, so it depends on the records of earlier frames still being there.
 */
#include "vecta/swf/RemoveObject2.h"

#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/Stream.h"

namespace vecta {

void RemoveObject2::executeState(Character* character)
{
    character->removeDisplayObject(mDepth, mCharacterId);
}

void RemoveObject2::executeStateReverse(Character* character, int frame)
{
    if (ExecuteTag* previous = character->findPreviousReplaceOrAddTag(frame, mDepth, mCharacterId))
        previous->executeState(character);
    else
        logError("reverse REMOVE can't find previous replace or add tag(%d, %d)\n", frame, mDepth);
}

void remove_object_2_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    auto* record = create<RemoveObject2>();
    // Code 5 stores the character id ahead of the depth; code 28 stores the depth alone.
    if (code == 5)
        record->mCharacterId = in->readU16();
    record->mDepth = in->readU16();
    target->addExecuteTag(record);
}

} // namespace vecta
