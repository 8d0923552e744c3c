#pragma once
// The profile kept on the device, saved inside the saved-game file: the twelve parts, then what
// only the device keeps (single-player armor, grenades, magazines, power ammunition) and a cached
// copy of the last online account's identity for the hub to show offline. Loaded values are
// bounded before use: the armor index and kinds, the stocks, the name's terminator.
#include "Profiles/PlayerProfileBase.h"

#include <algorithm>
#include <string>

class PlayerProfileLocal : public PlayerProfileBase {
public:
    static constexpr int kArmorSlots = 32;
    static constexpr int kExtendedMagKinds = 10;
    static constexpr int kMaxPowerAmmo = 120;
    static constexpr int kMaxExtraGrenades = 9;
    static constexpr int kNameBytes = 16;
    static constexpr int kArmorDelayMs = 60000;

    PlayerProfileLocal();
    ~PlayerProfileLocal() override;

    bool LoadPlayerProfile(DataStream& stream) override;
    void SavePlayerProfile(DataStream& stream) override;
    void InvalidateProfilePart(int key) override;
    using PlayerProfileBase::LoadPlayerProfile;
    using PlayerProfileBase::SavePlayerProfile;

    // The profile block of the saved game: its byte count, then the profile. A block whose first
    // byte is below the parts' version is an older layout: it is skipped and the new profile kept.
    void SaveBlock(DataStream& stream);
    bool LoadBlock(DataStream& stream);
    // The block alone in a file, written to a temporary file, flushed and renamed over the old
    // one, so a save cut short leaves the previous profile.
    bool SaveToFile(char const* path);
    bool LoadFromFile(char const* path);

    // Armor: 32 slots of a kind (1-3, 0 empty) and remaining points.
    int GetNumArmor(int storeItem) const;
    int GetNextFreeArmorId() const;
    int GetNextAvailableArmorId() const;
    void SetArmorId(int slot);
    int GetExtraHP() const;
    int GetArmorType() const;
    // The armor delay is the local player's countdown (ms) to the next armor after one runs out.
    int GetArmorPct(int armorDelay) const;
    int GetCurrentArmor() const { return m_currentArmor; }

    // The single-player store's purchases at the price the store asks (category 12): each fails,
    // changing nothing, when the price is negative or above the credits, or when the item is not
    // one the operation sells (armor: 3-5 with a free slot; magazines: 6-11). On success the
    // credits pay and the item is kept; the caller saves the settings. New armor is worn at once
    // unless the current one still has points or the next one is on its way (armor delay >= 0).
    bool AddArmor(int storeItem, int price, int armorDelay);
    bool AddExtraGrenades(int price);
    bool BuyExtendedMag(int storeItem, int price);
    // The weapon kind an extended-magazine item upgrades; -1 for other items.
    static int ExtendedMagKind(int storeItem);
    // Armor in use: the current slot's points go down; true when they ran out (the next armor
    // follows after the armor delay).
    bool RemoveExtraHP(int points);
    // The next slot with points from the current one becomes current; used-up slots passed on
    // the way are emptied.
    void SetArmorId();
    void RemoveExtraGrenade();
    int GetExtraGrenades() const { return m_extraGrenades; }
    void AddPowerAmmo(int amount);
    bool CanRefillPowerAmmo() const { return m_powerAmmo < kMaxPowerAmmo; }
    int GetPowerAmmo() const { return m_powerAmmo; }
    bool HasExtendedMag(int kind) const;

    void SetOnlineCredits(int credits) { m_onlineCredits = credits; }
    void SetOnlineXp(int xp) { m_onlineXp = xp; }
    void SetOnlineVeteranRank(int rank) { m_onlineVeteranRank = std::clamp(rank, 0, kMaxVeteranRank); }
    void SetOnlineName(char const* name);
    void SetOnlineAvatarData(char const* text);
    // The last online account's identity, remembered after its login for the hub offline.
    void SetOnlineIdentity(int countryIndex, char const* name)
    {
        m_onlineCountry = countryIndex;
        SetOnlineName(name);
        m_onlineInfoPresent = true;
    }
    bool HasOnlineInfo() const { return m_onlineInfoPresent; }
    int GetOnlineCountry() const { return m_onlineCountry; }
    char const* GetOnlineName() const { return m_onlineName; }
    char const* GetOnlineAvatarData() const { return m_hasAvatar ? m_avatar.c_str() : nullptr; }
    int GetOnlineCredits() const { return m_onlineCredits; }
    int GetOnlineXp() const { return m_onlineXp; }
    int GetOnlineVeteranRank() const { return m_onlineVeteranRank; }

    // Armor kind and full points of a store item; 0 for items that are not armor.
    static int ArmorKind(int storeItem);
    static int FullPoints(int kind);

private:
    struct ArmorSlot {
        int type = 0;
        int points = 0;
    };
    bool SlotInUse(int slot) const;
    bool CanPay(int price) const;

    int m_extraGrenades = 0;
    unsigned char m_extendedMags[kExtendedMagKinds] = {};
    int m_currentArmor = 0;
    ArmorSlot m_armor[kArmorSlots];
    int m_powerAmmo = 0;
    int m_onlineCredits = 0;
    char m_onlineName[kNameBytes] = {};
    int m_onlineXp = 0;
    int m_onlineCountry = 0;
    int m_onlineVeteranRank = 0;
    std::string m_avatar;
    bool m_hasAvatar = false;
    bool m_onlineInfoPresent = false;
};
