#include "vecta/swf/CharacterDef.h"

#include "vecta/script/ASObject.h"
#include "vecta/script/Player.h"

namespace vecta {

CharacterDef::CharacterDef(Player* player) : mPlayer(player) {}

void CharacterDef::setRegisteredClassConstructor(ASObject* constructor)
{
    mRegisteredClass = constructor;
}

void CharacterDef::setPlayer(Player* player)
{
    mPlayer = player;
}

} // namespace vecta
