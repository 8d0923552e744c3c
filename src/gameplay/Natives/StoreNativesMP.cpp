/*
 * Sells the items of the multiplayer store and describes a purchase before it is made. A category
 * word and an index from the movie become one checked item, from which both the preview and the
 * purchase start. The preview only reads prices and credits. The purchase checks the price source,
 * the right to buy and the credits in that order, then takes the credits, hands over the item,
 * reports it to tracking and saves. A perk and its upgrade share an index and are told apart by
 * category.
 */
#include "Natives/StoreNativesMP.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Data/GameSettings.h"
#include "Natives/ArmorySave.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "Profiles/AttachmentsMP.h"
#include "Profiles/DescriptionsMP.h"
#include "Profiles/KillSignaturesMP.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/UnlockConditionsMP.h"
#include "vecta/script/object/ASObject.h"
#include "vnwebtools/tracking/ItemsTrackingIds.h"

namespace {

using enum PlayerProfileBase::StoreCategory;

constexpr int kKillStreakCount = 5;

// The movies' words; "KillsignaturePicture" is written with a lower-case s.
char const* const kWords[] = {"Weapons",  "AttachmentSlots", "PresetSlots",         "Grenades",
                              "Perks",    "PerksUpgrade",    "KillStreaks",         "KillSignatureString",
                              "KillsignaturePicture", "KillSignatureBackground", "KillSignatureSound",
                              "Attachments"};

// How many items each category holds.
int ItemCount(int category)
{
    // The counts follow the order of kWords and of the store categories, so a new category has to
    // be added at the same place in each. An unknown category gets 0, which leaves
    // StoreItemNamedIn the range 0 to -1 that no index meets.
    int const counts[] = {32, 3, 6, RanksMP::kGrenadeTypes, RanksMP::kSkillCount, RanksMP::kSkillCount,
                          kKillStreakCount, KillSignaturesMP::kStrings, KillSignaturesMP::kPictures,
                          KillSignaturesMP::kBackgrounds, KillSignaturesMP::kSounds, AttachmentsMP::kAttachmentCount};
    return category >= 0 && category <= kStoreAttachments ? counts[category] : 0;
}

std::string Text(int id)
{
    return TableText(id);
}

std::string Amount(int amount)
{
    return GetNativeServices().FormatAmount(amount);
}

// A perk is bought as itself first, then as its upgrade.
int PerkCategory(PlayerProfileBase const& profile, int perk)
{
    // With neither bought the answer is the perk, with only the perk bought the upgrade. With both
    // bought it is the perk again, which Purchasable then refuses as owned.
    return profile.IsItemBought(kStorePerks, perk, 0) && !profile.IsItemBought(kStorePerksUpgrade, perk, 0) ? kStorePerksUpgrade : kStorePerks;
}

// Whether the player may buy the item at all: unlocked by rank or condition, not owned yet.
bool Purchasable(PlayerProfileBase& profile, int category, int item, int extra)
{
    // The item must already lie within ItemCount, since the signature cases below index their
    // tables with it directly.
    int rank = NativePlayerRank();
    switch (category) {
    case kStoreWeapons:
        return UnlockedAtRank(rank, &RanksMP::Rank::weapons, item) && !profile.IsItemBought(category, item, 0);
    case kStoreGrenades:
        return UnlockedAtRank(rank, &RanksMP::Rank::grenades, item) && !profile.IsItemBought(category, item, 0);
    case kStorePerks:
    // An upgrade has no unlock rule of its own: it opens at the same rank as its perk.
    case kStorePerksUpgrade:
        return UnlockedAtRank(rank, &RanksMP::Rank::skills, item) && !profile.IsItemBought(category, item, 0);
    case kStoreAttachments:
        // An attachment is owned per weapon: extra is the weapon's index, so one bought for weapon
        // 2 can still be on sale for weapon 3.
        return UnlockedAtRank(rank, &RanksMP::Rank::attachments, item) && !profile.IsItemBought(category, item, extra);
    case kStoreKillStreaks:
        // What counts here is the number held, not ownership: with one held the streak is refused,
        // with none it can be bought again.
        return GetNativeServices().GetHeldKillStreaks(item) < 1;
    case kStoreSignatureStrings: {
        auto const& e = KillSignaturesMP::killSignaturesString[item];
        // A negative id takes the entry off sale before its unlock condition is looked at.
        return e.id >= 0 && UnlockConditionsMP::IsUnlocked(e.condition, e.value, &profile) &&
               !profile.IsItemBought(category, item, 0);
    }
    case kStoreSignaturePictures: {
        auto const& e = KillSignaturesMP::killSignaturesPicture[item];
        return UnlockConditionsMP::IsUnlocked(e.condition, e.value, &profile) && !profile.IsItemBought(category, item, 0);
    }
    case kStoreSignatureBackgrounds: {
        auto const& e = KillSignaturesMP::killSignaturesBackground[item];
        return UnlockConditionsMP::IsUnlocked(e.condition, e.value, &profile) && !profile.IsItemBought(category, item, 0);
    }
    case kStoreSignatureSounds: {
        auto const& e = KillSignaturesMP::killSignaturesSound[item];
        return UnlockConditionsMP::IsUnlocked(e.condition, e.value, &profile) && !profile.IsItemBought(category, item, 0);
    }
    default:
        return !profile.IsItemBought(category, item, 0);
    }
}

std::string ItemName(int category, int i)
{
    switch (category) {
    case kStoreWeapons:
        return Text(DescriptionsMP::GetWeaponName(i));
    case kStoreGrenades:
        return Text(DescriptionsMP::GetGrenadeName(i));
    case kStorePerks:
    case kStorePerksUpgrade:
        return Text(DescriptionsMP::GetPerkName(i));
    case kStoreAttachments:
        return Text(DescriptionsMP::GetAttachmentName(i));
    case kStoreSignatureStrings:
        // Strings are numbered by their place in the table, pictures and backgrounds by their id;
        // 1 is added in each case, so index 0 reads as 1.
        return FormatTableText(Text(131376).c_str(), {std::to_string(i + 1)});
    case kStoreSignaturePictures:
        return FormatTableText(Text(131379).c_str(), {std::to_string(KillSignaturesMP::killSignaturesPicture[i].id + 1)});
    case kStoreSignatureBackgrounds:
        return FormatTableText(Text(131377).c_str(), {std::to_string(KillSignaturesMP::killSignaturesBackground[i].id + 1)});
    case kStoreSignatureSounds:
        return Text(KillSignaturesMP::killSignaturesSound[i].textId);
    default:
        return {};
    }
}

// The item a store call names by its category word and index, checked against the category.
struct StoreItem {
    PlayerProfileBase* profile;
    int category;
    int index;
};

bool StoreItemNamedIn(NativeArgs const& args, StoreItem& item)
{
    item.profile = NativeProfile();
    if (!args || !item.profile)
        return false;
    // A word that names no category counts as Weapons, so the index is then checked against the 32
    // weapons.
    item.category = StoreCategoryOfWord(args.Text(0).c_str());
    if (!args.InRange(1, 0, ItemCount(item.category) - 1))
        return false;
    item.index = args.Int(1);
    return true;
}

} // namespace

int StoreCategoryOfWord(char const* word)
{
    for (int c = 0; c <= kStoreAttachments; ++c) {
        if (word && std::strcmp(word, kWords[c]) == 0)
            return c;
    }
    return kStoreWeapons;
}

void NativeConfirmPurchase(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "*n");
    StoreItem item;
    if (!StoreItemNamedIn(args, item))
        return;
    auto [profile, category, i] = item;
    NativeServices& services = GetNativeServices();
    int balance = profile->GetTotalCredits();
    int price = -1;
    if (category == kStorePerks) {
        bool owned = profile->IsItemBought(kStorePerks, i, 0);
        bool upgraded = profile->IsItemBought(kStorePerksUpgrade, i, 0);
        // A perk has a price only while its rank is reached and the perk or its upgrade is still
        // to be bought; once the perk is owned, the price is the upgrade's. Otherwise price stays
        // -1 and CanBuy is false.
        if (UnlockedAtRank(NativePlayerRank(), &RanksMP::Rank::skills, i) && !(owned && upgraded))
            price = services.GetStorePrice(owned ? kStorePerksUpgrade : kStorePerks, i);
    } else {
        price = services.GetStorePrice(category, i);
    }
    bool priced = price >= 0;
    int newBalance = priced ? balance - price : balance;
    // The minus sign is written by hand in front of the positive amount: 300 credits and a price
    // of 500 leave -200, shown in red.
    std::string newBank = newBalance >= 0 ? Amount(newBalance)
                                          : "<font color='#FF0000'>-" + Amount(-newBalance) + "</font>";
    bool canBuy = priced && newBalance >= 0 && (!services.IsOnline() || services.IsStoreSourceTrusted());
    vecta::ASObject* o = args.NewObject();
    o->setMember("ItemName", vecta::ASValue(ItemName(category, i).c_str()));
    o->setMember("Bank", vecta::ASValue(Amount(balance).c_str()));
    o->setMember("Purchase", vecta::ASValue(priced ? Amount(price).c_str() : ""));
    o->setMember("NewBank", vecta::ASValue(newBank.c_str()));
    o->setMember("CanBuy", vecta::ASValue(canBuy));
    args.SetObject(o);
}

void NativeBuyItem(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "*n|n");
    StoreItem item;
    if (!StoreItemNamedIn(args, item))
        return;
    auto [profile, category, i] = item;
    int extra = args.Has(2) ? args.Int(2) : 0;
    if (extra == -1)
        extra = 0;
    // For an attachment the third argument is the weapon. The argument itself is tested here, not
    // extra, so a -1 that became 0 above does not pass.
    if (category == kStoreAttachments && !args.InRange(2, 0, AttachmentsMP::kWeaponCount - 1))
        return;
    // Has to come before the checks and the price lookup, which all use the category: once the
    // perk is owned they must look at the upgrade.
    if (category == kStorePerks)
        category = PerkCategory(*profile, i);
    NativeServices& services = GetNativeServices();
    // Credits are only ever taken for an item that is on sale to this player at a price the
    // store can vouch for: nothing owned twice, nothing locked, no price list of unknown origin.
    if (services.IsOnline() && !services.IsStoreSourceTrusted()) {
        args.Refuse("the price list is not trusted");
        return;
    }
    if (!Purchasable(*profile, category, i, extra)) {
        args.Refuse("item owned or locked");
        return;
    }
    int price = services.GetStorePrice(category, i);
    int balance = profile->GetTotalCredits();
    if (price <= 0 || balance - price < 0) {
        args.Refuse("no price or not enough credits");
        return;
    }
    profile->RemoveCredits(price);
    // If the total went up instead of down, the change is taken back with the negative amount and
    // nothing is bought, tracked or saved.
    if (profile->GetTotalCredits() > balance) {
        profile->RemoveCredits(-price);
        return;
    }
    if (category == kStoreKillStreaks) {
        services.AddKillStreak(i);
        profile->GetKillStreakFlags()[i] = 1;
    } else {
        profile->BuyItem(category, i, extra);
        if (category == kStorePresetSlots) {
            // A new preset slot starts as a copy of the nearest bought one below it.
            for (int n = i - 1; n >= 0; --n) {
                // For slot 3 with slots 0 and 1 bought, slot 2 is passed over and slot 1 is
                // copied. With none bought below, nothing is copied.
                if (profile->IsItemBought(kStorePresetSlots, n, 0)) {
                    profile->GetMultiplayerGameSettings().DuplicateArmoryPreset(n, i);
                    break;
                }
            }
        }
    }
    services.TrackItemPurchase(ItemsTrackingIds::Get(static_cast<ItemsTrackingIds::eItemCategories>(category), i), price);
    args.SetText(Text(kPurchaseText).c_str());
    // Saving comes last, when both the credits and the item have changed; the earlier returns
    // leave without it.
    SaveArmory(true);
}

void NativeGetKillStreakPrices(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|ooo");
    NativeServices& services = GetNativeServices();
    PlayerProfileBase* profile = NativeProfile();
    GameSettings* settings = services.GetSettings();
    if (!args || !profile || !settings)
        return;
    // The match setting and the services must both allow it; otherwise the prices are still listed
    // but no streak can be bought.
    bool matchAllows = settings->GetMatchSettings().GetMilitarySupport() && services.CanBuyKillStreaks();
    for (int i = 0; i < kKillStreakCount; ++i) {
        int price = services.GetStorePrice(kStoreKillStreaks, i);
        bool canBuy = price >= 0 && profile->GetTotalCredits() >= price && services.GetHeldKillStreaks(i) < 1 && matchAllows;
        // A negative price is shown as a dash. The temporary strings live until the whole Put call
        // is done, so their pointers are valid while the value is built.
        NativeArgs::Put(args.Object(0), i, vecta::ASValue(price < 0 ? std::string("-").c_str() : Amount(price).c_str()));
        NativeArgs::Put(args.Object(1), i, vecta::ASValue(canBuy));
        NativeArgs::Put(args.Object(2), i, vecta::ASValue(services.IsStorePromo(kStoreKillStreaks, i)));
    }
}

void NativeAddFundsOnline(vecta::FunctionCall const& call)
{
    if (!NativeArgs(call, ""))
        return;
    NativeServices& services = GetNativeServices();
    // The flag is set before the login starts; NativeCancelAddFundsOnline clears it again.
    services.SetGotoOnlineStore(true);
    services.GoToOnlineLogin();
}

void NativeCancelAddFundsOnline(vecta::FunctionCall const& call)
{
    if (NativeArgs(call, ""))
        GetNativeServices().SetGotoOnlineStore(false);
}

void NativeGetListInAppPurchase(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
}

void NativeInAppPurchaseBuyItem(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|*");
}

void NativeInAppPurchaseGetTransactionStatus(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|*");
}
