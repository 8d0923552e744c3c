/*
 * Hands its action buffer to the character; without one, does nothing.
 */
#include "vecta/script/interpreter/DoAction.h"

#include "vecta/display/Character.h"

namespace vecta {

void DoAction::execute(Character* character)
{
    if (mBuffer)
        character->addActionBuffer(mBuffer.get_ptr());
}

} // namespace vecta
