#include "vecta/swf/BitmapCharacterDef.h"

namespace vecta {

BitmapCharacterDef::BitmapCharacterDef(Player* player, BitmapInfo* info) : CharacterDef(player), mInfo(info)
{
    mBound.x_max = static_cast<float>(info->getWidth()) * 20.0f;
    mBound.y_max = static_cast<float>(info->getHeight()) * 20.0f;
}

} // namespace vecta
