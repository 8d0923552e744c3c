/*
 * Places a definition on screen as a character without a timeline: drawing and hit testing are
 * passed on to the shared definition, while the instance adds its transform, its visibility and a
 * copy of the bounds for culling.
 */
#include "vecta/display/GenericCharacter.h"

#include "vecta/render/RenderHandler.h"
#include "vecta/script/Player.h"

namespace vecta {

GenericCharacter::GenericCharacter(CharacterDef* definition, Player* player, Character* parent, int id)
    : Character(player, parent, id), mDefinition(definition)
{
    definition->getBound(&mBound);
    // Nothing to advance.
    setNeedAdvance(false);
}

Character* CharacterDef::createCharacterInstance(Character* parent, int id)
{
    Player* player = getPlayer();
    // The player, if there is one, chooses the class of the instance.
    return player ? player->createGenericCharacter(this, parent, id) : create<GenericCharacter>(this, player, parent, id);
}

Character* GenericCharacter::getTopmostMouseEntity(float x, float y)
{
    Point local = parentToLocal(x, y);
    return mDefinition->pointTestLocal(local.x, local.y) ? this : nullptr;
}

void GenericCharacter::display()
{
    if (!getVisible())
        return;
    Matrix const& world = getWorldMatrix();
    getWorldCxForm();
    Player* player = getPlayer();
    RenderHandler* handler = getRenderHandler();
    if (player && player->isCullingEnabled() && handler) {
        // A copy, because transform() writes its result into the rectangle and mBound must stay in
        // local space. A culled character skips its display callback too.
        Rect screen = mBound;
        world.transform(&screen);
        if (!handler->isVisible(screen))
            return;
    }
    mDefinition->display(this);
    doDisplayCallback();
}

} // namespace vecta
