/*
 * Reaches the LevelCharacter side of a GameObject by dynamic_cast, tried only when IsCharacter()
 * holds; null gives null.
 */
#include "Level/LevelCharacter.h"

#include "World/Objects/GameObject.h"

LevelCharacter* AsLevelCharacter(GameObject* object)
{
    return object && object->IsCharacter() ? dynamic_cast<LevelCharacter*>(object) : nullptr;
}

LevelCharacter const* AsLevelCharacter(GameObject const* object)
{
    return object && object->IsCharacter() ? dynamic_cast<LevelCharacter const*>(object) : nullptr;
}
