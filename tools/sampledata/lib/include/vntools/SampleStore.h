#pragma once
// The sample's store. The catalogue the game ships ("VM3Store.json", resource 13695: plain
// JSON, a list of offers, each selling one item for credits) prices a few items of the
// multiplayer store's categories; an item's id ends in ".<category + 1>.<item + 1>", the way
// the game maps catalogue items onto its categories. One item is free: the game gives it to
// every profile. The multiplayer start screen's "Store" leads to the store screen
// ("menu_multiArmory"): the player's credits, a row for each item on sale with its price, and
// a row's box ("billing_popUp": the item, its price, the credits after it, "Buy" while the
// purchase is possible, "Cancel"). The project's store service (tools/storeservice) serves the
// same catalogue.
#include "vntools/SampleMenus.h"

#include <array>
#include <string>
#include <vector>

namespace vntools::sample {

inline constexpr int kStoreCatalogueId = 13695;
inline constexpr char const* kStoreCatalogueFile = "VM3Store.json";
// The asset name the game asks the store service for.
inline constexpr char const* kStoreAssetName = "VM3Store";

struct StoreOffer {
    char const* word;    // the category as the menus name it
    int category;        // 0 to 12
    int item;            // the item's index in its category
    char const* label;   // what the store screen calls it
    int price;           // credits
    bool promo;
};

// The sample's offers: the free one first, then the store screen's rows in order.
std::vector<StoreOffer> const& SampleStoreOffers();
// The catalogue's JSON text for the offers.
std::string StoreCatalogueJson(std::vector<StoreOffer> const& offers);
std::string SampleStoreCatalogue();

// The store screen's parts (stage pixels).
inline constexpr char const* kStoreScreen = "menu_multiArmory";
// On the multiplayer start screen, below "Online" (the place between "Local Wi-Fi" and "Online"
// stays empty: the main menu's Options stands there, and the menus' tests tell the screens apart
// by it).
inline constexpr int kStoreButton[4] = {330, 510, 630, 580};
inline constexpr int kStoreBankY = 160;                          // the credits' line
// "Add credits", below the rows, right of the armory's entry: offline it leads to the online
// login, after which the store shows again.
inline constexpr int kAddCreditsButton[4] = {560, 490, 750, 540};
inline constexpr int kStoreRows = 4;
inline constexpr int kStoreRowY0 = 200, kStoreRowStep = 56, kStoreRowHeight = 46;
inline constexpr int kStoreRowX0 = 220, kStoreRowX1 = 520;      // a row's button
inline constexpr int kStorePriceX0 = 540, kStorePriceX1 = 740;  // and its price
// The row's box.
inline constexpr int kStorePopup[4] = {250, 160, 710, 500};
inline constexpr int kStorePopupLineY[3] = {230, 280, 330};     // item, price, credits after
inline constexpr int kStoreBuyButton[4] = {280, 420, 470, 480};
inline constexpr int kStoreCancelButton[4] = {490, 420, 680, 480};
inline constexpr std::array<std::uint8_t, 3> kStorePopupColour = {24, 34, 56};
// What a row and its box say of an item the player owns (its box then has no "Buy").
inline constexpr char const* kStoreOwnedText = "Owned";

MenuScreen StoreScreen();
// "Store" on the multiplayer start screen.
void AddStoreEntry(MenuScreen& start);

// The pause menu's store ("menu_IGM_Store", in the single-player in-game movie): the six
// consumables in the left column, the six extended magazines in the right one, each a name, a
// value (a consumable's price and how many are held; an upgrade's price, or "Owned") and a
// "Buy" shown only while the game lets it be bought and it is not owned; a line below says
// what the last Buy did. Its items are category 12 of the catalogue, in the game's order.
inline constexpr char const* kPauseStoreScreen = "menu_IGM_Store";
inline constexpr int kSinglePlayerItems = 12;   // 0-5 consumables, 6-11 upgrades
inline constexpr int kSinglePlayerCategory = 12;
inline constexpr int kPauseStorePanel[4] = {40, 40, 920, 550};
inline constexpr int kPauseStoreColumnX[2] = {60, 500};
inline constexpr int kPauseStoreNameWidth = 190, kPauseStoreValueWidth = 130;
inline constexpr int kPauseStoreBuyX0 = 325, kPauseStoreBuyX1 = 415;   // from the column's left
inline constexpr int kPauseStoreRowY0 = 130, kPauseStoreRowStep = 62, kPauseStoreRowHeight = 46;
inline constexpr int kPauseStoreResultY = 500;
// The pause menu's "Store", below "Quit".
inline constexpr int kPauseStoreButton[4] = {330, 500, 630, 570};
inline constexpr char const* kPauseStoreOwnedText = kStoreOwnedText;
inline constexpr char const* kPauseStoreBoughtText = "Bought";
inline constexpr char const* kPauseStoreRefusedText = "Cannot buy";
// Item i's "Buy" (stage pixels: left, top, right, bottom).
std::array<int, 4> PauseStoreBuyButton(int item);
// Item i's value line (left, top, right, bottom).
std::array<int, 4> PauseStoreValue(int item);
MenuScreen PauseStoreScreen();
// "Store" in the pause menu.
void AddPauseStoreEntry(MenuScreen& pause);

// The match's military support ("menu_militarySupport", in the match's in-game movie): the kill
// streaks a player may buy during a match, one row each (its name, its price, a "Buy" shown
// only while the game lets it be bought), the credits above and, below, what the last Buy did.
// The armory's "Military support" leads there; "Back" returns.
inline constexpr char const* kMilitarySupportScreen = "menu_militarySupport";
inline constexpr int kKillStreakCategory = 6;
inline constexpr int kKillStreakRows = 5;
inline constexpr int kMilitarySupportPanel[4] = {200, 90, 760, 560};
inline constexpr int kMilitarySupportBankY = 150;
inline constexpr int kMilitarySupportRowY0 = 190, kMilitarySupportRowStep = 58, kMilitarySupportRowHeight = 46;
inline constexpr int kMilitarySupportNameX = 230, kMilitarySupportNameWidth = 230;
inline constexpr int kMilitarySupportPriceX = 470, kMilitarySupportPriceWidth = 110;
inline constexpr int kMilitarySupportBuyX0 = 600, kMilitarySupportBuyX1 = 720;
inline constexpr int kMilitarySupportResultY = 490;
// On the armory, below "Play".
inline constexpr int kMilitarySupportButton[4] = {330, 400, 630, 470};
inline constexpr char const* kMilitarySupportBoughtText = "Bought";
inline constexpr char const* kMilitarySupportRefusedText = "Cannot buy";
// Kill streak i's "Buy" and its price line (stage pixels: left, top, right, bottom).
std::array<int, 4> MilitarySupportBuyButton(int streak);
std::array<int, 4> MilitarySupportPrice(int streak);
// The store's offer of kill streak i.
StoreOffer const& KillStreakOffer(int streak);
MenuScreen MilitarySupportScreen();
// "Military support" on the armory.
void AddMilitarySupportEntry(MenuScreen& armory);

} // namespace vntools::sample
