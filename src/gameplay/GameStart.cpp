#include "GameStart.h"

#include "App/GameplayState.h"
#include "Characters/Character.h"
#include "Characters/LevelCharacterManagers.h"
#include "Weapons/CharacterAnimEvents.h"
#include "Weapons/Grenade.h"
#include "Weapons/GrenadeRack.h"
#include "Weapons/PickableObject.h"
#include "Weapons/Rocket.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponAttachment.h"
#include "Weapons/WeaponRack.h"
#include "World/Gameplay.h"
#include "World/States/AnimScript.h"

void GameStart::Install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The level's object file names these classes by type; they must be known before it loads.
    Character::RegisterObjectMaker();
    Weapon::RegisterObjectMaker();
    WeaponAttachment::RegisterObjectMaker();
    WeaponRack::RegisterObjectMaker();
    PickableObject::RegisterObjectMaker();
    Grenade::RegisterObjectMaker();
    Rocket::RegisterObjectMaker();
    GrenadeRack::RegisterObjectMaker();
    AnimScript::SetActions(&CharacterAnimEvents::Instance());
    LevelManagers::SetMaker(&LevelCharacterManagers::Make);
    GameplayState::SetFactory(&Gameplay::CreateState);
}
