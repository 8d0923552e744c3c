#pragma once
// The player's multiplayer choices kept in the profile's "armo" part: the four kill-signature
// choices and six armory presets (loadouts), one of them selected. Presets are validated
// against the player's rank so that none keeps an item the rank has not unlocked.
#include <cstdint>

class DataStream;
class PlayerProfileBase;

class MultiplayerArmory {
public:
    int GetPrimaryWeapon() const { return m_primaryWeapon; }
    void SetPrimaryWeapon(int weapon) { m_primaryWeapon = static_cast<std::int8_t>(weapon); }
    int GetSecondaryWeapon() const { return m_secondaryWeapon; }
    void SetSecondaryWeapon(int weapon) { m_secondaryWeapon = static_cast<std::int8_t>(weapon); }
    int GetGrenade() const { return m_grenade; }
    void SetGrenade(int grenade) { m_grenade = static_cast<std::int8_t>(grenade); }
    // Slots 0 and 1; -1 for any other slot (a set there changes nothing).
    int GetPrimaryAttachment(int slot) const;
    void SetPrimaryAttachment(int slot, int attachment);
    // Slot 0 only.
    int GetSecondaryAttachment(int slot) const;
    void SetSecondaryAttachment(int slot, int attachment);

    bool HasSkill(int skill) const;
    // Replaces any skill of the same category: at most one per category.
    void SetSkill(int skill);
    void RemoveSkill(int skill);
    // The lowest skill of the category the preset holds, or -1.
    int GetSkill(int category) const;
    std::uint16_t GetSkills() const { return m_skills; }

    void ResetArmorySettings();
    void ValidateArmorySettings(int rank);
    // The preset's weapons as the armory offers them at a rank: a weapon the rank has not
    // unlocked (or none) becomes the first of its kind unlocked at rank 1. The preset is kept.
    void GetWeaponsForRank(int rank, int& primary, int& secondary) const;
    void SaveArmoryPreset(DataStream& stream) const;
    void LoadArmoryPreset(DataStream& stream);

    bool operator==(MultiplayerArmory const&) const = default;

private:
    std::int8_t m_primaryWeapon = -1;
    std::int8_t m_primaryAttachment[2] = {-1, -1};
    std::int8_t m_secondaryWeapon = -1;
    std::int8_t m_secondaryAttachment = -1;
    std::int8_t m_grenade = 0;
    std::uint16_t m_skills = 0;
};

class MultiplayerGameSettings {
public:
    static constexpr int kPresets = 6;
    static constexpr int kBodyBytes = 5 + 8 * kPresets;

    // The profile whose counters decide which kill signatures are available.
    explicit MultiplayerGameSettings(PlayerProfileBase const* profile = nullptr) : m_profile(profile) {}
    void SetProfile(PlayerProfileBase const* profile) { m_profile = profile; }

    int GetKillSignatureString() const { return m_killSignature[0]; }
    void SetKillSignatureString(int i) { m_killSignature[0] = static_cast<std::int8_t>(i); }
    int GetKillSignatureBackground() const { return m_killSignature[1]; }
    void SetKillSignatureBackground(int i) { m_killSignature[1] = static_cast<std::int8_t>(i); }
    int GetKillSignatureSound() const { return m_killSignature[2]; }
    void SetKillSignatureSound(int i) { m_killSignature[2] = static_cast<std::int8_t>(i); }
    int GetKillSignaturePicture() const { return m_killSignature[3]; }
    void SetKillSignaturePicture(int i) { m_killSignature[3] = static_cast<std::int8_t>(i); }

    int GetSelectedPreset() const { return m_selected; }
    void SetSelectedPreset(int index) { m_selected = static_cast<std::uint8_t>(index); }
    // Preset index, or the selected one for -1; null outside 0-5.
    MultiplayerArmory* GetArmoryPreset(int index);
    void DuplicateArmoryPreset(int from, int to);

    void ResetMPSettings();
    void ValidateMPSettings(int rank);
    void SaveMultiplayerGameSettings(DataStream& stream) const;
    // Reads the body, then validates it against the rank of the profile's experience.
    void LoadMultiplayerGameSettings(DataStream& stream);

private:
    PlayerProfileBase const* m_profile;
    std::int8_t m_killSignature[4] = {-1, -1, -1, -1};
    std::uint8_t m_selected = 0;
    MultiplayerArmory m_presets[kPresets];
};
