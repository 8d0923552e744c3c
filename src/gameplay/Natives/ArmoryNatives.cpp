/*
 * Fills the armory screen's script arrays with the items a player can see, and writes the player's
 * choices into a multiplayer preset. The listing natives open the preset from their arguments,
 * walk a list sorted by unlock rank that is kept in RanksMP, and write one row per item through
 * PutItem. SimpleState decides between locked, for sale and owned, and the equipping natives ask
 * it again, so a choice sent by the script is checked against rank and purchases before it is
 * stored. Changes to a preset end in SaveArmory. Closing the screen during a match is a two-step
 * exchange held together by the armory timer.
 */
#include "Natives/ArmoryNatives.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Data/GameSettings.h"
#include "Natives/ArmorySave.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "Profiles/AttachmentsMP.h"
#include "Profiles/DescriptionsMP.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "Profiles/SkillsMP.h"
#include "vecta/script/object/ASObject.h"

namespace {

using enum PlayerProfileBase::StoreCategory;
constexpr int kRankText = 131446;
constexpr int kWeapons = 32;
constexpr int kPerks = RanksMP::kSkillCount;
constexpr int kGrenades = RanksMP::kGrenadeTypes;
constexpr int kAttachments = AttachmentsMP::kAttachmentCount;
// Grenade 2 is never offered in the armory.
constexpr int kHiddenGrenade = 2;

// The numbers go to the script as they stand, so changing one changes what the screen receives.
// kUpgradeForSale is given to perks alone: the perk itself is owned but its upgrade is not bought.
enum ItemState { kOwned = 0, kForSale = 1, kLocked = 2, kUpgradeForSale = 3 };

using Mask = UnlockMask;

bool UnlockedAt(int rank, Mask mask, int id)
{
    return UnlockedAtRank(rank, mask, id);
}

// The lowest rank from which every rank up to 90 unlocks the item; 0 when rank 90 does not.
int FirstUnlockRank(Mask mask, int id)
{
    if (!UnlockedAt(RanksMP::kRankCount, mask, id))
        return 0;
    int rank = RanksMP::kRankCount;
    // Walks down from rank 90 and stops at the first gap. An item unlocked at rank 5 and again
    // from 8 to 90 gives 8, because rank 7 lacks it.
    while (rank > 1 && UnlockedAt(rank - 1, mask, id))
        --rank;
    return rank;
}

// Built once: the unlock tables never change.
std::vector<RanksMP::UnlockRank> const& SortedList(std::vector<RanksMP::UnlockRank>& list, Mask mask, int count)
{
    // An empty list is the sign that it was not built yet. Items that rank 90 does not unlock give
    // 0 and are left out, and the stable sort keeps items that compare equal in id order.
    if (list.empty()) {
        for (int id = 0; id < count; ++id) {
            if (int rank = FirstUnlockRank(mask, id))
                list.push_back({id, rank});
        }
        std::stable_sort(list.begin(), list.end(), RanksMP::CompareRanks);
    }
    return list;
}

// Unlike SortedList, this takes the unlock rank from the attachment table instead of searching the
// rank masks. Attachments whose rank lies above 90 are dropped and so appear in no list or count.
std::vector<RanksMP::UnlockRank> const& SortedAttachments()
{
    auto& list = RanksMP::s_sortedAttachments;
    if (list.empty()) {
        for (int a = 0; a < kAttachments; ++a) {
            int rank = AttachmentsMP::GetAttachmentRank(a);
            if (rank <= RanksMP::kRankCount)
                list.push_back({a, rank});
        }
        std::stable_sort(list.begin(), list.end(), RanksMP::CompareRanks);
    }
    return list;
}

// Tests only the list that was asked for, then lets InitSortedWeapon do the filling. The list is
// read afresh after that call, and the caller gets a reference to the shared list, not a copy.
std::vector<RanksMP::UnlockRank> const& SortedWeapons(bool primary)
{
    if ((primary ? RanksMP::s_sortedPrimaryWeapons : RanksMP::s_sortedSecondaryWeapons).empty())
        RanksMP::InitSortedWeapon();
    return primary ? RanksMP::s_sortedPrimaryWeapons : RanksMP::s_sortedSecondaryWeapons;
}

std::string Text(int id)
{
    return TableText(id);
}

// Argument k may be -1, which passes the range check and goes on to GetArmoryPreset like a normal
// index. Anything outside -1 to kPresets - 1 gives null.
MultiplayerArmory* Preset(PlayerProfileBase& profile, NativeArgs const& args, int k)
{
    if (!args.InRange(k, -1, MultiplayerGameSettings::kPresets - 1))
        return nullptr;
    return profile.GetMultiplayerGameSettings().GetArmoryPreset(args.Int(k));
}

// The player's profile and the preset argument k names; the preset is null unless the arguments
// read, there is a profile and the preset exists.
struct PresetCall {
    PlayerProfileBase* profile;
    MultiplayerArmory* preset;
};

// Callers need to test only the preset: when it is not null, the arguments were read and the
// profile exists. The profile may be set while the preset is null.
PresetCall OpenPreset(NativeArgs const& args, int k)
{
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile)
        return {profile, nullptr};
    return {profile, Preset(*profile, args, k)};
}

// One listed item: its arrays by position (ids, states, prices, rank texts and promotions;
// either may be null).
struct ListArrays {
    vecta::ASObject* ids;
    vecta::ASObject* states;
    vecta::ASObject* prices;
    vecta::ASObject* rankTexts;
    vecta::ASObject* promos;
};

// Writes row j of each array, and clears the cells that do not apply, so that a price or rank text
// left from an earlier filling does not stay. The promotion cell is written only for items on
// sale. The price category is separate from the item's family because a perk's upgrade is priced
// under its own category.
void PutItem(ListArrays const& out, int j, int id, int state, int priceCategory, int unlockRank)
{
    NativeServices& services = GetNativeServices();
    NativeArgs::Put(out.ids, j, vecta::ASValue(static_cast<double>(id)));
    NativeArgs::Put(out.states, j, vecta::ASValue(static_cast<double>(state)));
    if (state == kForSale || state == kUpgradeForSale) {
        int price = services.GetStorePrice(priceCategory, id);
        // A negative price is shown as a dash. Both temporary strings last until the end of the
        // whole statement, so the pointer stays valid during the call.
        NativeArgs::Put(out.prices, j, vecta::ASValue(price < 0 ? std::string("-").c_str() : services.FormatAmount(price).c_str()));
        NativeArgs::Put(out.promos, j, vecta::ASValue(services.IsStorePromo(priceCategory, id)));
    } else {
        NativeArgs::Put(out.prices, j, vecta::ASValue(""));
    }
    std::string rankText = state == kLocked ? FormatTableText(Text(kRankText).c_str(), {std::to_string(unlockRank)}) : "";
    NativeArgs::Put(out.rankTexts, j, vecta::ASValue(rankText.c_str()));
}

// Rank comes before purchase: an item that was bought but is not unlocked at this rank still
// counts as locked. The sub value narrows the purchase; for attachments it is the weapon, so the
// same attachment can be owned on one weapon and for sale on another.
int SimpleState(PlayerProfileBase const& profile, int rank, Mask mask, int category, int id, int sub = 0)
{
    if (!UnlockedAt(rank, mask, id))
        return kLocked;
    return profile.IsItemBought(category, id, sub) ? kOwned : kForSale;
}

// The preset's weapon when the rank unlocks it, else the lowest weapon of the kind that rank 1
// unlocks, else -1.
int ShownWeapon(int weapon, int rank, bool primary)
{
    if (weapon >= 0 && UnlockedAt(rank, &RanksMP::Rank::weapons, weapon))
        return weapon;
    // Primary weapons are sought among ids 0 to 15 only, secondary ones among all 32. The search
    // uses rank 1, not the player's rank, so the fallback does not change as the player advances.
    for (int w = 0; w < (primary ? 16 : kWeapons); ++w) {
        if (RanksMP::IsPrimaryWeapon(w) == primary && UnlockedAt(1, &RanksMP::Rank::weapons, w))
            return w;
    }
    return -1;
}

bool Fits(int attachment, int weapon)
{
    return AttachmentsMP::IsAttachmentCompatibleWithWeapon(attachment, weapon);
}

// Returns one object with three texts to the script. The name and category are text ids; a
// negative description id gives an empty text instead of a table look-up.
void SetDetail(NativeArgs const& args, int name, int category, int description)
{
    vecta::ASObject* o = args.NewObject();
    o->setMember("name", vecta::ASValue(Text(name).c_str()));
    o->setMember("category", vecta::ASValue(Text(category).c_str()));
    o->setMember("description", vecta::ASValue(description < 0 ? "" : Text(description).c_str()));
    args.SetObject(o);
}

// An equipping native: (item, preset), both within range, then the change, then the armory
// saved; a weapon of -1 (none) is no item but still saves, as any refused weapon does.
template <class Change>
void Equip(vecta::FunctionCall const& call, int lowestItem, int itemCount, Change change)
{
    NativeArgs args(call, "nn");
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile || !args.InRange(0, lowestItem, itemCount - 1))
        return;
    MultiplayerArmory* preset = Preset(*profile, args, 1);
    if (!preset)
        return;
    // The change runs only after item and preset passed their range checks, but it must do its own
    // ownership test. Since it reports nothing back, the save follows in either case.
    change(args, *profile, *preset, NativePlayerRank());
    SaveArmory(false);
}

// The lower bound of -1 lets "none" through the range check in Equip, and the change then leaves
// the preset as it was. A weapon of the other kind, or one not owned, is refused in the same way.
void EquipWeapon(vecta::FunctionCall const& call, bool primary)
{
    Equip(call, -1, kWeapons, [primary](NativeArgs const& args, PlayerProfileBase& profile, MultiplayerArmory& preset, int rank) {
        int weapon = args.Int(0);
        if (weapon < 0 || RanksMP::IsPrimaryWeapon(weapon) != primary)
            return;
        if (SimpleState(profile, rank, &RanksMP::Rank::weapons, kStoreWeapons, weapon) != kOwned)
            return;
        // Attachments belong to the weapon they were chosen for, so a different weapon starts with
        // empty slots, while choosing the same weapon again keeps them. The comparison has to come
        // before the new weapon is set, or it would never see a difference.
        if (primary && weapon != preset.GetPrimaryWeapon()) {
            preset.SetPrimaryAttachment(0, -1);
            preset.SetPrimaryAttachment(1, -1);
        }
        if (!primary && weapon != preset.GetSecondaryWeapon())
            preset.SetSecondaryAttachment(0, -1);
        if (primary)
            preset.SetPrimaryWeapon(weapon);
        else
            preset.SetSecondaryWeapon(weapon);
    });
}

} // namespace

void NativeGetArmoryItemListWeapon(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "oooonn|o");
    auto [profile, preset] = OpenPreset(args, 5);
    if (!preset)
        return;
    // Argument 4 selects the kind: 0 lists primary weapons, any other number secondary ones.
    bool primary = args.Int(4) == 0;
    int rank = NativePlayerRank();
    ListArrays out{args.Object(0), args.Object(1), args.Object(2), args.Object(3), args.Object(6)};
    int j = 0;
    for (auto const& item : SortedWeapons(primary)) {
        int state = SimpleState(*profile, rank, &RanksMP::Rank::weapons, kStoreWeapons, item.item);
        PutItem(out, j++, item.item, state, kStoreWeapons, item.rank);
    }
    // The returned number is the weapon to show as selected. It can differ from the preset's
    // weapon when the rank does not unlock that one; the preset itself is not changed here.
    args.SetNumber(ShownWeapon(primary ? preset->GetPrimaryWeapon() : preset->GetSecondaryWeapon(), rank, primary));
}

void NativeGetArmoryItemListPerk(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "oooonn|o");
    auto [profile, preset] = OpenPreset(args, 5);
    if (!preset)
        return;
    int category = args.Int(4);
    int rank = NativePlayerRank();
    ListArrays out{args.Object(0), args.Object(1), args.Object(2), args.Object(3), args.Object(6)};
    int j = 0;
    int held = -1;
    // The sorted list holds the perks of all categories, so the others are skipped and j counts
    // only the rows written.
    for (auto const& item : SortedList(RanksMP::s_sortedSkills, &RanksMP::Rank::skills, kPerks)) {
        if (SkillsMP::GetCategory(item.item) != category)
            continue;
        int state = SimpleState(*profile, rank, &RanksMP::Rank::skills, kStorePerks, item.item);
        // An owned perk has a second stage. Without the upgrade purchase it is listed as
        // kUpgradeForSale, and the row below then takes its price and promotion from
        // kStorePerksUpgrade instead of kStorePerks.
        if (state == kOwned && !profile->IsItemBought(kStorePerksUpgrade, item.item, 0))
            state = kUpgradeForSale;
        PutItem(out, j++, item.item, state, state == kUpgradeForSale ? kStorePerksUpgrade : kStorePerks, item.rank);
        if (preset->HasSkill(item.item))
            held = item.item;
    }
    // The result is the preset's perk within this category, or -1 when it holds none.
    args.SetNumber(held);
}

void NativeGetArmoryItemListGrenade(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "oooon|o");
    auto [profile, preset] = OpenPreset(args, 4);
    if (!preset)
        return;
    int rank = NativePlayerRank();
    ListArrays out{args.Object(0), args.Object(1), args.Object(2), args.Object(3), args.Object(5)};
    int j = 0;
    for (auto const& item : SortedList(RanksMP::s_sortedGrenades, &RanksMP::Rank::grenades, kGrenades)) {
        if (item.item == kHiddenGrenade)
            continue;
        int state = SimpleState(*profile, rank, &RanksMP::Rank::grenades, kStoreGrenades, item.item);
        PutItem(out, j++, item.item, state, kStoreGrenades, item.rank);
    }
    args.SetNumber(preset->GetGrenade());
}

// Lists the attachments that fit the weapon now in the preset, and returns that weapon with its
// fitted attachments. There is no array for rank texts here, so that column is passed as null. A
// secondary weapon reports one slot, a primary weapon two.
void NativeGetArmoryItemListAttachmentCurrent(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "ooonb|o");
    auto [profile, preset] = OpenPreset(args, 3);
    if (!preset)
        return;
    bool secondary = args.Bool(4);
    int weapon = secondary ? preset->GetSecondaryWeapon() : preset->GetPrimaryWeapon();
    int rank = NativePlayerRank();
    ListArrays out{args.Object(0), args.Object(1), args.Object(2), nullptr, args.Object(5)};
    int j = 0;
    for (auto const& item : SortedAttachments()) {
        if (!Fits(item.item, weapon))
            continue;
        // The weapon goes in as the sub value, so ownership is looked up for this weapon and not
        // for the attachment in general.
        int state = SimpleState(*profile, rank, &RanksMP::Rank::attachments, kStoreAttachments, item.item, weapon);
        PutItem(out, j++, item.item, state, kStoreAttachments, item.rank);
    }
    vecta::ASObject* o = args.NewObject();
    auto number = [](int v) { return vecta::ASValue(static_cast<double>(v)); };
    if (secondary) {
        o->setMember("attachment0", number(preset->GetSecondaryAttachment(0)));
    } else {
        o->setMember("attachment0", number(preset->GetPrimaryAttachment(0)));
        o->setMember("attachment1", number(preset->GetPrimaryAttachment(1)));
    }
    o->setMember("weapon", number(weapon));
    args.SetObject(o);
}

// Writes one flag per fitting attachment, telling whether it can be chosen beside the two already
// fitted. It walks the same sorted list with the same Fits test as
// NativeGetArmoryItemListAttachmentCurrent, so for the same weapon flag j belongs to row j there;
// a change to one filter must be made in both.
void NativeGetArmoryItemListAttachment(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "onnn");
    if (!args || !args.InRange(1, -1, kAttachments - 1) || !args.InRange(2, -1, kAttachments - 1))
        return;
    int fitted[2] = {args.Int(1), args.Int(2)};
    int categories[2];
    // An empty slot stands as -1 and is not passed to the category look-up.
    for (int i = 0; i < 2; ++i)
        categories[i] = fitted[i] < 0 ? -1 : AttachmentsMP::GetAttachmentCategory(fitted[i]);
    int weapon = args.Int(3);
    int j = 0;
    for (auto const& item : SortedAttachments()) {
        if (!Fits(item.item, weapon))
            continue;
        int category = AttachmentsMP::GetAttachmentCategory(item.item);
        // Two attachments of one category exclude each other. With an attachment of category 2
        // fitted, every other one of category 2 gets false, while the fitted one stays true so
        // that it can still be picked.
        bool taken = category == categories[0] || category == categories[1];
        bool choosable = !taken || item.item == fitted[0] || item.item == fitted[1];
        NativeArgs::Put(args.Object(0), j++, vecta::ASValue(choosable));
    }
}

// Counts what fits the weapon whether or not it is unlocked or bought, so the number equals the
// rows the attachment lists write for that weapon.
void NativeAvailableAttachmentsCountForWeapon(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    if (!args)
        return;
    int weapon = args.Int(0);
    auto const& list = SortedAttachments();
    args.SetNumber(static_cast<double>(std::count_if(list.begin(), list.end(), [weapon](auto const& item) { return Fits(item.item, weapon); })));
}

void NativeGetAttachmentSlots(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile)
        return;
    char const* names[3] = {"primaryAttachment0", "primaryAttachment1", "secondaryAttachment0"};
    vecta::ASObject* o = args.NewObject();
    // A bought slot gives 0 and an unbought one 1, the same numbers as kOwned and kForSale. The
    // slot number is also the item id in the store category, so the order of the names matters.
    for (int slot = 0; slot < 3; ++slot)
        o->setMember(names[slot], vecta::ASValue(profile->IsItemBought(kStoreAttachmentSlots, slot, 0) ? 0.0 : 1.0));
    args.SetObject(o);
}

void NativeGetArmoryWeaponDetail(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    if (args && args.InRange(0, 0, kWeapons - 1))
        SetDetail(args, DescriptionsMP::GetWeaponName(args.Int(0)), DescriptionsMP::GetWeaponCategory(args.Int(0)), -1);
}

void NativeGetArmoryPerkDetail(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile || !args.InRange(0, 0, kPerks - 1))
        return;
    int perk = args.Int(0);
    // The perk's description depends on its upgrade, so this native needs the profile, while the
    // other detail natives read only the tables.
    int upgraded = profile->IsItemBought(kStorePerksUpgrade, perk, 0) ? 1 : 0;
    SetDetail(args, DescriptionsMP::GetPerkName(perk), DescriptionsMP::GetPerkCategory(perk),
              DescriptionsMP::GetPerkDescription(perk, upgraded));
}

void NativeGetArmoryGrenadeDetail(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    if (args && args.InRange(0, 0, kGrenades - 1))
        SetDetail(args, DescriptionsMP::GetGrenadeName(args.Int(0)), DescriptionsMP::GetGrenadeCategory(args.Int(0)),
                  DescriptionsMP::GetGrenadeDescription(args.Int(0)));
}

void NativeGetArmoryAttachmentDetail(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    if (args && args.InRange(0, 0, kAttachments - 1))
        SetDetail(args, DescriptionsMP::GetAttachmentName(args.Int(0)), DescriptionsMP::GetAttachmentCategory(args.Int(0)),
                  DescriptionsMP::GetAttachmentDescription(args.Int(0)));
}

void NativeEquipPrimaryWeapon(vecta::FunctionCall const& call)
{
    EquipWeapon(call, true);
}

void NativeEquipSecondaryWeapon(vecta::FunctionCall const& call)
{
    EquipWeapon(call, false);
}

// Stores the attachments for the weapon the preset holds now, so a weapon change has to be sent
// first. With the secondary flag set only the first attachment is used, though the second must
// still be within range.
void NativeEquipAttachment(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "nnnb");
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile || !args.InRange(0, -1, kAttachments - 1) || !args.InRange(1, -1, kAttachments - 1))
        return;
    MultiplayerArmory* preset = Preset(*profile, args, 2);
    if (!preset)
        return;
    bool secondary = args.Bool(3);
    int weapon = secondary ? preset->GetSecondaryWeapon() : preset->GetPrimaryWeapon();
    int rank = NativePlayerRank();
    // An attachment the rank has not unlocked or not bought for this weapon is stored as none.
    auto usable = [&](int a) {
        return a >= 0 && SimpleState(*profile, rank, &RanksMP::Rank::attachments, kStoreAttachments, a, weapon) == kOwned
                   ? a
                   : -1;
    };
    if (secondary) {
        preset->SetSecondaryAttachment(0, usable(args.Int(0)));
    } else {
        preset->SetPrimaryAttachment(0, usable(args.Int(0)));
        preset->SetPrimaryAttachment(1, usable(args.Int(1)));
    }
    SaveArmory(false);
}

// An owned perk can be equipped without its upgrade, because only kStorePerks is asked. A perk
// that is locked or for sale leaves the preset unchanged.
void NativeEquipPerk(vecta::FunctionCall const& call)
{
    Equip(call, 0, kPerks, [](NativeArgs const& args, PlayerProfileBase& profile, MultiplayerArmory& preset, int rank) {
        int perk = args.Int(0);
        if (perk >= 0 && SimpleState(profile, rank, &RanksMP::Rank::skills, kStorePerks, perk) == kOwned)
            preset.SetSkill(perk);
    });
}

void NativeEquipGrenade(vecta::FunctionCall const& call)
{
    Equip(call, 0, kGrenades, [](NativeArgs const& args, PlayerProfileBase& profile, MultiplayerArmory& preset, int rank) {
        int grenade = args.Int(0);
        if (grenade >= 0 && SimpleState(profile, rank, &RanksMP::Rank::grenades, kStoreGrenades, grenade) == kOwned)
            preset.SetGrenade(grenade);
    });
}

// No result is set when there are no settings.
void NativeIsMilitarySupportAllowed(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    GameSettings* settings = GetNativeServices().GetSettings();
    if (args && settings)
        args.SetBool(settings->GetMatchSettings().GetMilitarySupport());
}

void NativeHideArmory(vecta::FunctionCall const& call)
{
    if (!NativeArgs(call, ""))
        return;
    NativeServices& services = GetNativeServices();
    int depth = services.GetMenuStackDepth();
    bool overDeathScreen = depth == 2 && services.IsMenuInStack("menu_deathInterface");
    // Outside a running match's own armory the screen is an ordinary menu and is simply popped.
    // The timed closing below is for the armory as the only menu, or as the second one over the
    // death screen; a depth of 3, or 2 over another menu, pops.
    if (services.IsInMatchLobby() || !(depth == 1 || overDeathScreen)) {
        services.PopTopMenu();
        services.UpdateHudStatusBar();
        return;
    }
    // The timer runs from the first close until the screen has gone: a second close in
    // between does nothing.
    if (services.GetArmoryTimer() >= 0)
        return;
    // The timer is started before anything else, so that a repeated close stops at the test above.
    // The settings are then saved before the player respawns or the HUD armory is hidden.
    services.SetArmoryTimer(0);
    if (GameSettings* settings = services.GetSettings())
        settings->SaveSettings();
    if (services.IsPlayerDead())
        services.RespawnPlayer();
    else
        services.HideHudArmory();
}

// Ends the closing begun by NativeHideArmory. Setting the timer back to -1 is what lets a later
// close work again; without it every further close in a match would return early.
void NativeArmoryIsHiding(vecta::FunctionCall const& call)
{
    if (!NativeArgs(call, ""))
        return;
    NativeServices& services = GetNativeServices();
    services.SetArmoryTimer(-1);
    services.HudArmoryHidden();
}
