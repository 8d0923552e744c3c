/*
 * Sets a character's background color from a record that stores only red, green and blue. The
 * alpha is worked out at each execution from the character's current background alpha.
 */
#include "vecta/swf/SetBackgroundColor.h"

#include "vecta/display/Character.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vnf/base/Saturate.h"

namespace vecta {

void SetBackgroundColor::executeState(Character* character)
{
    // The 0.5 rounds to nearest: an alpha of 0.5 gives 0.5 + 127.5 = 128.
    mColor.a = vnf::SaturateCast<std::uint8_t>(0.5 + character->getBackgroundAlpha() * 255.0);
    character->setBackgroundColor(mColor);
}

void set_background_color_loader(Stream* in, int, MovieDefinitionSub* target)
{
    auto* record = create<SetBackgroundColor>();
    record->mColor.read_rgb(in);
    record->mColor.a = 255;
    target->addExecuteTag(record);
}

} // namespace vecta
