#include "GameStart.h"

#include "App/Application.h"
#include "App/GameplayState.h"
#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Managers/LevelCharacterManagers.h"
#include "Hud/Hud.h"
#include "Hud/Input/AccelerometerBase.h"
#include "Menus/MenuManager.h"
#include "Vehicles/Turret.h"
#include "Vehicles/Vehicle.h"
#include "Characters/Combat/CharacterAnimEvents.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Weapons/Grenade.h"
#include "Weapons/GrenadeRack.h"
#include "Weapons/PickableObject.h"
#include "Weapons/Rocket.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponAttachment.h"
#include "Weapons/WeaponRack.h"
#include "InGame/Gameplay.h"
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
    WeaponRack::OfferGifts();
    PickableObject::RegisterObjectMaker();
    Grenade::RegisterObjectMaker();
    Rocket::RegisterObjectMaker();
    GrenadeRack::RegisterObjectMaker();
    FPArms::RegisterObjectMaker();
    Turret::RegisterObjectMaker();
    Vehicle::RegisterObjectMaker();
    // Characters put their weapons in and out of their hands through the inventory above them.
    CharacterContext::SetWeaponSpawner([](Character& c) { CharacterInventory(c).UpdateWeaponSpawn(); });
    AnimScript::SetActions(&CharacterAnimEvents::Instance());
    LevelManagers::SetMaker(&LevelCharacterManagers::Make);
    GameplayState::SetFactory(&Gameplay::CreateState);
    Gameplay::SetHudMaker([]() -> std::unique_ptr<GameplayHud> {
        auto hud = std::make_unique<Hud>();
        hud->SetMenuManager(MenuManager::s_instance);
        // A shake of the device strikes in melee.
        if (Application* app = Application::s_instance)
            hud->SetAccelerometer(app->GetAccelerometer());
        return hud;
    });
}
