/*
 * Sells the single-player consumables and upgrades and adds credits to the profile. Both kinds
 * share one run of store items: consumables are 0 to 5 and upgrades 6 to 11, so an upgrade's own
 * index is shifted by 6 before the services see it. The listing natives fill parallel arrays with
 * price, availability, count or ownership, and promotion; the buying natives check the index and
 * leave the purchase itself to the services.
 */
#include "Natives/StoreNativesSP.h"

#include "Data/GameSettings.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "Profiles/PlayerProfileLocal.h"
#include "vecta/script/object/ASObject.h"

namespace {

constexpr int kConsumables = 6;
constexpr int kUpgrades = 6;
constexpr int kConsumableTrackingId = 11265;
// Tracking ids follow the same order: consumable 5 is 11265 + 5 = 11270, and the upgrades go on
// from 11271.
constexpr int kUpgradeTrackingId = 11271;
// The weapon whose extended magazine each upgrade is.
constexpr int kUpgradeWeapons[kUpgrades] = {2, 4, 5, 3, 7, 1};

struct Offer {
    int price;
    bool affordable;
};

Offer OfferOf(NativeServices& services, PlayerProfileLocal const& profile, int item)
{
    int price = services.GetStorePrice(PlayerProfileBase::kStoreSinglePlayer, item);
    // A negative price means there is no offer, so it never counts as affordable, however many
    // credits there are.
    return {price, price >= 0 && profile.GetTotalCredits() >= price};
}

vecta::ASValue PriceText(NativeServices& services, int price)
{
    return price < 0 ? vecta::ASValue("-") : vecta::ASValue(services.FormatAmount(price).c_str());
}

PlayerProfileLocal* LocalProfile()
{
    GameSettings* settings = GetNativeServices().GetSettings();
    return settings ? settings->GetPlayerProfileLocal() : nullptr;
}

void Buy(NativeArgs const& args, int item, int trackingId)
{
    NativeServices& services = GetNativeServices();
    int price = -1;
    // The price goes in as -1 and is what tracking gets after a successful purchase. A failed one
    // returns before any tracking or text.
    if (!services.BuySinglePlayerItem(item, price))
        return;
    services.TrackItemPurchase(trackingId, price);
    char const* text = services.GetText(kPurchaseText);
    args.SetText(text ? text : "");
}

} // namespace

void NativeGetItemsSP(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|oooo");
    PlayerProfileLocal* profile = LocalProfile();
    if (!args || !profile)
        return;
    NativeServices& services = GetNativeServices();
    for (int i = 0; i < kConsumables; ++i) {
        Offer offer = OfferOf(services, *profile, i);
        bool canBuy = false;
        int count = -1;
        switch (i) {
        case 0:
            // This item has no count to show, so count stays -1.
            canBuy = services.HasWorld() && services.CanRefillPlayerAmmo();
            break;
        case 1:
            canBuy = services.HasWorld() && profile->CanRefillPowerAmmo();
            count = profile->GetPowerAmmo();
            break;
        case 2:
            canBuy = profile->GetExtraGrenades() < PlayerProfileLocal::kMaxExtraGrenades;
            count = profile->GetExtraGrenades();
            break;
        default:
            // Items 3 to 5 share one limit: the call with -1 is the same for all three, so they
            // become unavailable together, while the count shown is asked for by the item's own
            // index.
            canBuy = profile->GetNumArmor(-1) < PlayerProfileLocal::kArmorSlots;
            count = profile->GetNumArmor(i);
            break;
        }
        NativeArgs::Put(args.Object(0), i, PriceText(services, offer.price));
        NativeArgs::Put(args.Object(1), i, vecta::ASValue(canBuy && offer.affordable));
        NativeArgs::Put(args.Object(2), i, vecta::ASValue(static_cast<double>(count)));
        NativeArgs::Put(args.Object(3), i, vecta::ASValue(services.IsStorePromo(PlayerProfileBase::kStoreSinglePlayer, i)));
    }
}

void NativeGetUpgradesSP(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|oooo");
    PlayerProfileLocal* profile = LocalProfile();
    if (!args || !profile)
        return;
    NativeServices& services = GetNativeServices();
    for (int k = 0; k < kUpgrades; ++k) {
        // For k = 2 the store item is 8 and the weapon checked below is kUpgradeWeapons[2], which
        // is 5.
        int item = kConsumables + k;
        Offer offer = OfferOf(services, *profile, item);
        // An upgrade already owned stays on offer: buying it again refills the weapon.
        NativeArgs::Put(args.Object(0), k, PriceText(services, offer.price));
        NativeArgs::Put(args.Object(1), k, vecta::ASValue(offer.affordable));
        NativeArgs::Put(args.Object(2), k, vecta::ASValue(profile->HasExtendedMag(kUpgradeWeapons[k])));
        NativeArgs::Put(args.Object(3), k, vecta::ASValue(services.IsStorePromo(PlayerProfileBase::kStoreSinglePlayer, item)));
    }
}

void NativeBuyItemSP(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    if (args && args.InRange(0, 0, kConsumables - 1))
        Buy(args, args.Int(0), kConsumableTrackingId + args.Int(0));
}

void NativeBuyUpgradeSP(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    // Upgrade 4 is bought as store item 10 and tracked as 11275; the range check comes first
    // because the index goes into both sums.
    if (args && args.InRange(0, 0, kUpgrades - 1))
        Buy(args, kConsumables + args.Int(0), kUpgradeTrackingId + args.Int(0));
}

void NativeAddFunds(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    NativeServices& services = GetNativeServices();
    GameSettings* settings = services.GetSettings();
    // This native adds credits only outside an online session.
    if (!args || !settings || services.IsOnline())
        return;
    // Credits are only ever added here; a negative amount would be a way to drain them.
    if (!args.InRange(0, 0, PlayerProfileBase::kMaxCredits))
        return;
    if (PlayerProfileBase* profile = settings->GetPlayerProfile())
        profile->AddCredits(args.Int(0));
}
