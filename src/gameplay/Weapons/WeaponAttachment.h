#pragma once
// A part mounted on a weapon (scope, silencer, flash hider, thermal sight, extended magazine):
// the numbers it changes in the weapon it is mounted on. Values below their test ("when
// positive", "when 0 or more") leave the weapon's own numbers.
#include "World/Objects/GameObject.h"

class WeaponAttachment : public GameObject {
public:
    WeaponAttachment(int type, GameObject* owner, World* world) : GameObject(type, owner, world) {}
    // The world's object loader makes attachments of type 21 records.
    static void RegisterObjectMaker();

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;

    float m_accuracyBonus = -1.0f;    // AI accuracy factor when 0 or more
    bool m_flashHider = false;
    bool m_infra = false;             // thermal overlay and vision in iron sight
    float m_ironSightFov = -1.0f;     // when positive
    float m_ironSightRecoil = -1.0f;  // when positive
    bool m_sightAnimVariant = false;
    int m_damagePercent = -1;         // when positive
    float m_magazineFactor = -1.0f;   // when positive
    float m_recoil = -1.0f;           // when positive
    int m_silencerSound = -1;         // 0 or more silences the weapon
};
