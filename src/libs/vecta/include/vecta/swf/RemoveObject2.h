#pragma once
// The remove record of RemoveObject (5, which names the character) and RemoveObject2 (28).
// In reverse it replays the add or replace that put the object there.
#include "vecta/script/interpreter/ExecuteTag.h"

namespace vecta {

class MovieDefinitionSub;
class Stream;

class RemoveObject2 : public ExecuteTag {
public:
    void execute(Character* character) override { executeState(character); }
    void executeState(Character* character) override;
    void executeStateReverse(Character* character, int frame) override;
    bool isRemoveTag() const override { return true; }
    int getDepth() const override { return mDepth; }
    int getCharacterId() const { return mCharacterId; }

    int mDepth = -1;
    int mCharacterId = -1;
};

void remove_object_2_loader(Stream* in, int code, MovieDefinitionSub* target);

} // namespace vecta
