/*
 * Draws a bitmap as a character whose bounds are the bitmap's size in twips, tinted by the
 * instance's colour transform. The constructor reads the size from info, which must not be null.
 */
#include "vecta/swf/BitmapCharacterDef.h"

#include "vecta/display/Character.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/RenderHandler.h"

namespace vecta {

BitmapCharacterDef::BitmapCharacterDef(Player* player, BitmapInfo* info) : CharacterDef(player), mInfo(info)
{
    // There are 20 twips to a pixel, so a width of 100 gives 2000.
    mBound.x_max = static_cast<float>(info->getWidth()) * 20.0f;
    mBound.y_max = static_cast<float>(info->getHeight()) * 20.0f;
}

void BitmapCharacterDef::display(Character* instance)
{
    RenderHandler* handler = getRenderHandler();
    if (!handler || !instance || !mInfo)
        return;
    handler->drawBitmap(instance->getWorldMatrix(), mInfo.get_ptr(), mBound, Rect{0, 1, 0, 1},
                        instance->getWorldCxForm().transform(Color(255, 255, 255, 255)));
}

bool BitmapCharacterDef::pointTestLocal(float x, float y)
{
    return x >= mBound.x_min && x <= mBound.x_max && y >= mBound.y_min && y <= mBound.y_max;
}

} // namespace vecta
