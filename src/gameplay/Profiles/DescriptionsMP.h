#pragma once
// Text ids of the names, descriptions and categories of the multiplayer weapons, grenades,
// perks and attachments; -1 for a number without one.
class DescriptionsMP {
public:
    static int GetWeaponName(int weapon);
    static int GetWeaponDescription(int weapon);
    static int GetWeaponCategory(int weapon);
    static int GetGrenadeName(int grenade);
    static int GetGrenadeDescription(int grenade);
    static int GetGrenadeCategory(int grenade);
    static int GetPerkName(int perk);
    // Level 0 or 1.
    static int GetPerkDescription(int perk, int level);
    static int GetPerkCategory(int perk);
    static int GetAttachmentName(int attachment);
    static int GetAttachmentDescription(int attachment);
    static int GetAttachmentCategory(int attachment);
};
