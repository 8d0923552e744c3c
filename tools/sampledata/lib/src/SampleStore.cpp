/*
 * Builds the sample's store as data: the table of offers, the JSON catalogue made from it, and
 * three menu screens that sell from it, together with the buttons that open them. What a screen
 * does is written as ActionScript 2 bytecode through the assembler, so the C++ loops and lambdas
 * run once, while the screen is built, and the code they emit runs later in the player. That code
 * keeps no prices of its own: it asks the game's Native functions for prices, credits and
 * ownership and copies the answers into text fields and button visibility. A screen's show script
 * calls a refresh method on its content, so the screen script has to define that method under the
 * same name. Field, button and method names join layout and script, and must be changed in both.
 */
#include "vntools/SampleStore.h"

#include "swfwriter/As2Assembler.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleMission.h"

#include <string>
#include <vector>

namespace vntools::sample {

namespace storescreen {
namespace {

using A = swfwriter::As2Assembler;

// Fills in the name, box and label only. The caller then chooses what a press does: method names a
// function that the screen's or box's own script defines, command names an action such as PopMenu,
// with argument where one is needed.
MenuButton StoreButton(std::string name, int x0, int y0, int x1, int y1, std::string label)
{
    MenuButton b;
    b.name = std::move(name);
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    b.label = std::move(label);
    return b;
}

// this.<members...>
void Self(A& a, std::initializer_list<char const*> members = {})
{
    // The player works on a stack, so each GetMember replaces the object on top with its member:
    // Self(a, {"_parent", "lbl_bank"}) leaves this._parent.lbl_bank there. With no members it
    // leaves this, ready for a SetMember or a method call.
    a.pushString("this").op(A::kGetVariable);
    for (char const* m : members)
        a.pushString(m).op(A::kGetMember);
}

// Emits this.<name> = function(params) { body }. The body callback runs before DefineMethod
// returns, so callers may capture their loop variables by reference.
template <typename Body>
void DefineMethod(A& a, char const* name, std::vector<std::string> const& params, Body body)
{
    // SetMember takes object, name and value from the stack in that order of pushing. The object
    // and name therefore go down first, and the function with the empty name leaves itself on top
    // as the value.
    Self(a);
    a.pushString(name);
    a.defineFunction("", params);
    body();
    a.endFunction();
    a.op(A::kSetMember);
}

// var <local> = NativeConfirmPurchase(word, item); pushArguments pushes item, then word.
template <typename Arguments>
void ConfirmInto(A& a, char const* local, Arguments pushArguments)
{
    // The local's name is pushed before the call and waits under its arguments, because
    // DefineLocal needs the name below the value. Arguments go on in reverse, the last one first,
    // then their count, then the function's name.
    a.pushString(local);
    pushArguments();
    a.pushInt(2).pushString("NativeConfirmPurchase").op(A::kCallFunction).op(A::kDefineLocal);
}

void Member(A& a, char const* local, char const* member)
{
    // Leaves <local>.<member> on the stack. It is used on the objects ConfirmInto stores, to read
    // Bank, Purchase, CanBuy and NewBank.
    a.pushString(local).op(A::kGetVariable).pushString(member).op(A::kGetMember);
}

// Ends the assembly and returns the bytecode as a string. It is built from the range of bytes and
// not from a C string, so zero bytes within the code are kept.
std::string Bytes(A const& a)
{
    swfwriter::Bytes const bytes = a.finish();
    return std::string(bytes.begin(), bytes.end());
}

// The box of a row: what the purchase costs and leaves, "Buy" while it can be made.
MenuScreen BillingPopUp()
{
    MenuScreen box{"billing_popUp", kStorePopupColour, kStorePopup[0], kStorePopup[1], kStorePopup[2], kStorePopup[3],
                   "", {}, {}};
    // A margin of 20 on both sides: the lines start 20 inside the left edge and are 40 narrower
    // than the box.
    int const width = kStorePopup[2] - kStorePopup[0] - 40;
    box.fields = {{"lbl_item", kStorePopup[0] + 20, kStorePopupLineY[0], width},
                  {"lbl_cost", kStorePopup[0] + 20, kStorePopupLineY[1], width},
                  {"lbl_after", kStorePopup[0] + 20, kStorePopupLineY[2], width}};
    MenuButton buy = StoreButton("btn_buy", kStoreBuyButton[0], kStoreBuyButton[1], kStoreBuyButton[2], kStoreBuyButton[3], "Buy");
    buy.method = "buy";
    MenuButton cancel = StoreButton("btn_cancel", kStoreCancelButton[0], kStoreCancelButton[1], kStoreCancelButton[2],
                                    kStoreCancelButton[3], "Cancel");
    cancel.method = "cancel";
    box.buttons = {buy, cancel};
    A a;
    // The screen's rows and credits hidden while the box shows: the player draws every text
    // after the shapes, so theirs would show through the box.
    DefineMethod(a, "showRows", {"shown"}, [&] {
        // These names must match the fields and buttons StoreScreen creates. A text added to that
        // screen has to be added here too, or it will show through the box. "Add credits" and
        // "Back" are not listed and keep their visibility.
        std::vector<std::string> names = {"lbl_bank"};
        for (int i = 0; i < kStoreRows; ++i) {
            names.push_back("btn_item" + std::to_string(i));
            names.push_back("lbl_price" + std::to_string(i));
        }
        for (std::string const& name : names) {
            Self(a, {"_parent", name.c_str()});
            a.pushString("_visible").pushString("shown").op(A::kGetVariable).op(A::kSetMember);
        }
    });
    // Emits a call of this.showRows(shown), and does nothing to the rows while the screen is being
    // built. A method call wants its arguments, their count, the object and the name, in that
    // order; the unused result is popped so the stack stays level.
    auto showRows = [&](bool shown) {
        a.pushBool(shown).pushInt(1);
        Self(a);
        a.pushString("showRows").op(A::kCallMethod).op(A::kPop);
    };
    // Called by a row's choose method. It keeps word and item on the box, since buy runs later
    // from another press and has no arguments to learn them from. The box is made visible last,
    // once its texts are filled and the rows behind it are hidden.
    DefineMethod(a, "open", {"word", "item", "name", "owned"}, [&] {
        Self(a);
        a.pushString("word").pushString("word").op(A::kGetVariable).op(A::kSetMember);
        Self(a);
        a.pushString("item").pushString("item").op(A::kGetVariable).op(A::kSetMember);
        // The parameters item and word are read here, and o then holds the game's answer for this
        // offer. The price, the Buy button and the line of remaining credits below are taken from
        // that one answer.
        ConfirmInto(a, "o", [&] { a.pushString("item").op(A::kGetVariable).pushString("word").op(A::kGetVariable); });
        Self(a, {"lbl_item"});
        a.pushString("text").pushString("name").op(A::kGetVariable).op(A::kSetMember);
        Self(a, {"lbl_cost"});
        a.pushString("text").pushString("Price ");
        Member(a, "o", "Purchase");
        a.op(A::kAdd2).op(A::kSetMember);
        // What the player owns is not sold again.
        Self(a, {"btn_buy"});
        // btn_buy and "_visible" stay on the stack while the code branches. Both ways push exactly
        // one value, false for an owned item or o.CanBuy otherwise, and meet at buyShown, where a
        // single SetMember uses it.
        a.pushString("_visible");
        a.pushString("owned").op(A::kGetVariable).branchIfTrue("noBuy");
        Member(a, "o", "CanBuy");
        a.jump("buyShown");
        a.label("noBuy").pushBool(false);
        a.label("buyShown").op(A::kSetMember);
        // One of three texts for lbl_after, with ownership tested first: the owned text, "Credits
        // after " with NewBank when CanBuy is true, or else "Cannot buy". The label names live in
        // the assembler and do not clash with the script variables of the same name.
        a.pushString("owned").op(A::kGetVariable).branchIfTrue("owned");
        Member(a, "o", "CanBuy");
        a.branchIfTrue("canBuy");
        Self(a, {"lbl_after"});
        a.pushString("text").pushString("Cannot buy").op(A::kSetMember);
        a.jump("shown");
        a.label("owned");
        Self(a, {"lbl_after"});
        a.pushString("text").pushString(kStoreOwnedText).op(A::kSetMember);
        a.jump("shown");
        a.label("canBuy");
        Self(a, {"lbl_after"});
        a.pushString("text").pushString("Credits after ");
        Member(a, "o", "NewBank");
        a.op(A::kAdd2).op(A::kSetMember);
        a.label("shown");
        showRows(false);
        Self(a);
        a.pushString("_visible").pushBool(true).op(A::kSetMember);
    });
    // Calls NativeBuyItem(word, item, -1) with the values open stored, so open must have run
    // before. The call's result is dropped.
    DefineMethod(a, "buy", {}, [&] {
        a.pushInt(-1);
        Self(a, {"item"});
        Self(a, {"word"});
        a.pushInt(3).pushString("NativeBuyItem").op(A::kCallFunction).op(A::kPop);
        // The parent's owned flags are read again before the rows come back, so a row just bought
        // shows the owned text and not its price.
        a.pushInt(0);
        Self(a, {"_parent"});
        a.pushString("refreshOwned").op(A::kCallMethod).op(A::kPop);
        showRows(true);
        Self(a);
        a.pushString("_visible").pushBool(false).op(A::kSetMember);
    });
    // Nothing was bought, so the owned flags still hold and are not read again; the rows just have
    // to come back before the box goes.
    DefineMethod(a, "cancel", {}, [&] {
        showRows(true);
        Self(a);
        a.pushString("_visible").pushBool(false).op(A::kSetMember);
    });
    box.script = Bytes(a);
    return box;
}

// var <local> = new Array();
void NewArray(A& a, char const* local)
{
    // NewObject takes the argument count and the class name, and leaves the new array above the
    // local's name, where DefineLocal expects it.
    a.pushString(local).pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
}

// this.owned<i> for each row, from the armory's lists: a weapon, grenade or perk whose state is
// 0 (owned, a perk with its upgrade), a preset slot that is not locked.
void DefineOwned(A& a, std::vector<StoreOffer> const& offers)
{
    // The state of `id` in a list (-1 when it is not listed).
    DefineMethod(a, "stateIn", {"ids", "states", "id"}, [&] {
        // A linear search of two parallel arrays. With ids [3, 19] and states [1, 0], id 19 is
        // found at j = 1 and the result is 0. The loop has no length to test: reading past the end
        // gives undefined, which ends it with -1, as does an empty list at once.
        a.pushString("j").pushInt(0).op(A::kDefineLocal);
        a.label("next");
        a.pushString("ids").op(A::kGetVariable).pushString("j").op(A::kGetVariable).op(A::kGetMember);
        a.pushUndefined().op(A::kEquals2).branchIfTrue("none");
        a.pushString("ids").op(A::kGetVariable).pushString("j").op(A::kGetVariable).op(A::kGetMember);
        a.pushString("id").op(A::kGetVariable).op(A::kEquals2).branchIfTrue("found");
        a.pushString("j").pushString("j").op(A::kGetVariable).op(A::kIncrement).op(A::kSetVariable);
        a.jump("next");
        a.label("found");
        a.pushString("states").op(A::kGetVariable).pushString("j").op(A::kGetVariable).op(A::kGetMember);
        a.op(A::kReturn);
        a.label("none").pushInt(-1).op(A::kReturn);
    });
    // Sets owned0, owned1 and so on, which the frame method and the choose methods read. It asks
    // for whole lists, so it runs when the screen shows and after a purchase and not on every
    // frame.
    DefineMethod(a, "refreshOwned", {}, [&] {
        for (int i = 0; i < kStoreRows; ++i) {
            // Row i sells offer i + 1; the table's first offer has no row. StoreScreen uses the
            // same shift, and the two must stay in step.
            StoreOffer const& o = offers[static_cast<std::size_t>(i + 1)];
            std::string const word = o.word, flag = "owned" + std::to_string(i);
            // The flag starts as false because the list search below only ever sets it to true.
            // Without this a flag from an earlier refresh would stay.
            Self(a);
            a.pushString(flag).pushBool(false).op(A::kSetMember);
            if (word == "PresetSlots") {
                for (char const* n : {"names", "locked", "promos"})
                    NewArray(a, n);
                // Pushed in reverse, so the call reads NativeGetPresetList(names, locked, promos).
                // The game answers by filling the arrays passed in; the call's own result is
                // popped.
                for (char const* n : {"promos", "locked", "names"})
                    a.pushString(n).op(A::kGetVariable);
                a.pushInt(3).pushString("NativeGetPresetList").op(A::kCallFunction).op(A::kPop);
                Self(a);
                a.pushString(flag);
                // A preset slot's item is its index in the list: "Preset slot 4" is item 3, so its
                // flag becomes locked[3] == 0. The comparison is the loose one, which also takes
                // false as equal to 0.
                a.pushString("locked").op(A::kGetVariable).pushInt(o.item).op(A::kGetMember);
                a.pushInt(0).op(A::kEquals2).op(A::kSetMember);
                continue;
            }
            // Weapons of both kinds, perks of every category.
            std::vector<int> const lists = word == "Weapons" ? std::vector<int>{0, 1}
                                           : word == "Perks" ? std::vector<int>{0, 1, 2}
                                                             : std::vector<int>{-1};
            char const* native = word == "Weapons" ? "NativeGetArmoryItemListWeapon"
                                 : word == "Perks" ? "NativeGetArmoryItemListPerk"
                                                   : "NativeGetArmoryItemListGrenade";
            for (int list : lists) {
                // A label for this row and list, since the code for all of them lies in one
                // function. Row 0's two weapon lists use owned0skip1 and owned0skip2; a grenade
                // row in place 1 uses owned1skip0.
                std::string const skip = flag + "skip" + std::to_string(list + 1);
                // New arrays for every list, so stateIn cannot find an entry left by the list
                // before.
                for (char const* n : {"ids", "states", "prices", "ranks", "promos"})
                    NewArray(a, n);
                a.pushString("promos").op(A::kGetVariable).pushInt(0);
                // The count has to equal what is pushed: five arrays and the 0 make 6, and the
                // list number makes 7. In calling order that is ids, states, prices, ranks, the
                // list number if there is one, 0, promos.
                int count = 6;
                if (list >= 0) {
                    a.pushInt(list);
                    count = 7;
                }
                for (char const* n : {"ranks", "prices", "states", "ids"})
                    a.pushString(n).op(A::kGetVariable);
                a.pushInt(count).pushString(native).op(A::kCallFunction).op(A::kPop);
                // Tests stateIn(ids, states, item) == 0. Any other state, or -1 for an item not
                // listed, jumps over the assignment, so the flag ends up true if at least one list
                // has the item as owned.
                a.pushInt(o.item).pushString("states").op(A::kGetVariable).pushString("ids").op(A::kGetVariable);
                a.pushInt(3);
                Self(a);
                a.pushString("stateIn").op(A::kCallMethod).pushInt(0).op(A::kEquals2);
                a.op(A::kNot).branchIfTrue(skip);
                Self(a);
                a.pushString(flag).pushBool(true).op(A::kSetMember);
                a.label(skip);
            }
        }
    });
}

} // namespace
} // namespace storescreen

// The table behind the catalogue and the screens. The entries give word, category, item, label,
// price and whether it is a promo. Order matters at the front: the first offer is what the lookups
// return when nothing matches, and the store's rows are taken from the second on. The list is
// static, so references to its entries stay valid after the call.
std::vector<StoreOffer> const& SampleStoreOffers()
{
    static std::vector<StoreOffer> const offers = {
        {"Weapons", 0, 3, "Carbine", 0, false},
        {"Weapons", 0, 19, "Sidearm", 4500, false},
        {"Grenades", 3, 0, "Frag grenade", 300, true},
        {"Perks", 4, 6, "Steady aim", 800, false},
        {"PresetSlots", 2, 3, "Preset slot 4", 1000, false},
        // The pause menu's store: consumables, then the extended magazines.
        {"", kSinglePlayerCategory, 0, "Ammunition", 250, false},
        {"", kSinglePlayerCategory, 1, "Power ammo", 600, false},
        {"", kSinglePlayerCategory, 2, "Grenades", 300, true},
        {"", kSinglePlayerCategory, 3, "Light armour", 400, false},
        {"", kSinglePlayerCategory, 4, "Armour", 700, false},
        {"", kSinglePlayerCategory, 5, "Heavy armour", 1000, false},
        {"", kSinglePlayerCategory, 6, "Magazine W2", 1200, false},
        {"", kSinglePlayerCategory, 7, "Magazine W4", 1200, false},
        {"", kSinglePlayerCategory, 8, "Magazine W5", 1200, false},
        {"", kSinglePlayerCategory, 9, "Magazine W3", 1200, false},
        {"", kSinglePlayerCategory, 10, "Magazine W7", 1500, true},
        {"", kSinglePlayerCategory, 11, "Magazine W1", 1200, false},
        // The match's kill streaks.
        {"KillStreaks", kKillStreakCategory, 0, "Satellite scan", 500, false},
        {"KillStreaks", kKillStreakCategory, 1, "Airstrike", 900, false},
        {"KillStreaks", kKillStreakCategory, 2, "Turret", 1200, true},
        {"KillStreaks", kKillStreakCategory, 3, "Helicopter", 1800, false},
        {"KillStreaks", kKillStreakCategory, 4, "Bomber", 2500, false},
        // The claymore's perk, sold in the armory's perks panel.
        {"Perks", 4, 0, "Claymore", 1500, false},
    };
    // The attachments, sold in the armory's attachments panel for the weapon it lists.
    static std::vector<StoreOffer> const all = [] {
        // The attachments are appended to a copy, after the fixed offers, so the positions the
        // store's rows rely on do not move. The attachment number serves both as the item and as
        // the index of its name.
        std::vector<StoreOffer> o = offers;
        for (SampleAttachment const& a : kSampleAttachments)
            o.push_back({"Attachments", 11, a.attachment, kAttachmentNames[a.attachment], a.price, false});
        return o;
    }();
    return all;
}

// Writes a JSON array with one object per offer: an id, a name, the credits it takes and the item
// it gives. Labels are copied in as they are, so they must hold no quote or backslash. An empty
// list gives just the brackets.
std::string StoreCatalogueJson(std::vector<StoreOffer> const& offers)
{
    std::string json = "[\n";
    for (std::size_t i = 0; i < offers.size(); ++i) {
        StoreOffer const& o = offers[i];
        // Category and item count from 0 in the table and from 1 in the ids: the frag grenade,
        // category 3 and item 0, becomes offer.4.1. The same pair ends the item's id, so two
        // offers with the same category and item would share both ids.
        std::string const item = "vexmoor.store." + std::to_string(o.category + 1) + "." + std::to_string(o.item + 1);
        json += R"( {"id":"offer.)" + std::to_string(o.category + 1) + "." + std::to_string(o.item + 1) + R"(","name":")" +
                o.label + R"(",)";
        if (o.promo)
            json += R"("isPromo":"true",)";
        json += R"("input":{"items":[{"id":"credits","amount":)" + std::to_string(o.price) + "}]},";
        json += R"("output":{"id":")" + item + R"(","name":")" + o.label + R"(","items":[{"id":")" + item + R"("}]}})";
        // The comma goes after every object but the last, since JSON allows none before the
        // closing bracket.
        json += i + 1 < offers.size() ? ",\n" : "\n";
    }
    return json + "]\n";
}

std::string SampleStoreCatalogue()
{
    return StoreCatalogueJson(SampleStoreOffers());
}

// The store opened from the start menu. Pressing a row calls its choose method, which opens the
// box with that row's offer; the box calls back to refreshOwned through _parent. Its names for the
// rows, prices and credits must therefore stay as they are here.
MenuScreen StoreScreen()
{
    using storescreen::A;
    MenuScreen s{kStoreScreen, kMenuPanelColour, 200, 90, 760, 580, "Store", {}, {}};
    std::vector<StoreOffer> const& offers = SampleStoreOffers();
    s.fields.push_back({"lbl_bank", kStoreRowX0, kStoreBankY, kStorePriceX1 - kStoreRowX0});
    A a;
    // The table must hold at least kStoreRows + 1 offers, because row i reads offer i + 1.
    for (int i = 0; i < kStoreRows; ++i) {
        StoreOffer const& o = offers[static_cast<std::size_t>(i + 1)];
        int const y = kStoreRowY0 + i * kStoreRowStep;
        std::string const choose = "choose" + std::to_string(i);
        MenuButton row = storescreen::StoreButton("btn_item" + std::to_string(i), kStoreRowX0, y, kStoreRowX1,
                                                  y + kStoreRowHeight, o.label);
        row.method = choose;
        s.buttons.push_back(row);
        s.fields.push_back({"lbl_price" + std::to_string(i), kStorePriceX0, y + 4, kStorePriceX1 - kStorePriceX0});
        // The row's box, for its item.
        storescreen::DefineMethod(a, choose.c_str(), {}, [&] {
            // Calls billing_popUp.open(word, item, label, owned<i>), pushed last argument first.
            // The offer's values are fixed in the code when the screen is built, while the owned
            // flag is read at the press. The temporary string behind c_str() lives until Self
            // returns, which is long enough.
            storescreen::Self(a, {("owned" + std::to_string(i)).c_str()});
            a.pushString(o.label).pushInt(o.item).pushString(o.word).pushInt(4);
            storescreen::Self(a, {"billing_popUp"});
            a.pushString("open").op(A::kCallMethod).op(A::kPop);
        });
    }
    {
        MenuButton credits = storescreen::StoreButton("btn_addCredits", kAddCreditsButton[0], kAddCreditsButton[1],
                                                      kAddCreditsButton[2], kAddCreditsButton[3], "Add credits");
        credits.command = "NativeAddFundsOnline";
        s.buttons.push_back(credits);
    }
    s.buttons.push_back([] {
        MenuButton b = storescreen::StoreButton("btn_back", kBackButtonX0, kBackButtonY0, kBackButtonX1, kBackButtonY1, "Back");
        b.command = "PopMenu";
        b.textId = "back";
        return b;
    }());
    // Every frame, from the game: the credits and each row's price ("-" when it has none).
    storescreen::DefineMethod(a, "onEnterFrame", {}, [&] {
        // Bank is the only member read from this answer, so the first row's offer is used merely
        // to have something to ask about.
        storescreen::ConfirmInto(a, "o", [&] { a.pushInt(offers[1].item).pushString(offers[1].word); });
        storescreen::Self(a, {"lbl_bank"});
        a.pushString("text").pushString("Credits ");
        storescreen::Member(a, "o", "Bank");
        a.op(A::kAdd2).op(A::kSetMember);
        // The loop is unrolled into the method: every row gets its own native call and its own
        // numbered labels, and p is defined anew for each.
        for (int i = 0; i < kStoreRows; ++i) {
            StoreOffer const& o = offers[static_cast<std::size_t>(i + 1)];
            std::string const field = "lbl_price" + std::to_string(i);
            std::string const none = "none" + std::to_string(i), done = "done" + std::to_string(i);
            storescreen::ConfirmInto(a, "p", [&] { a.pushInt(o.item).pushString(o.word); });
            std::string const owned = "owned" + std::to_string(i);
            // The field and "text" wait on the stack while one of three values is chosen: the
            // owned text, "-" for an empty Purchase, or Purchase itself. All three ways meet at
            // done, with one value pushed. A flag not yet set is undefined, counts as false and
            // lets the price show.
            storescreen::Self(a, {field.c_str()});
            a.pushString("text");
            storescreen::Self(a, {owned.c_str()});
            a.branchIfTrue(owned);
            storescreen::Member(a, "p", "Purchase");
            a.pushString("").op(A::kEquals2).branchIfTrue(none);
            storescreen::Member(a, "p", "Purchase");
            a.jump(done);
            a.label(none).pushString("-");
            a.jump(done);
            a.label(owned).pushString(kStoreOwnedText);
            a.label(done).op(A::kSetMember);
        }
    });
    storescreen::DefineOwned(a, offers);
    s.script = storescreen::Bytes(a);
    // Each time it shows: what the player owns now.
    A show;
    // Emits this.content.refreshOwned(). The argument count 0 goes down before the object and the
    // method name.
    show.pushInt(0).pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
    show.pushString("refreshOwned").op(A::kCallMethod).op(A::kPop);
    s.showScript = storescreen::Bytes(show);
    s.popups = {storescreen::BillingPopUp()};
    return s;
}

namespace pausestore {
namespace {

using storescreen::A;

// Finds the pause store's offer by item number. An item that is not in the table gives the first
// offer instead of failing, so a wrong label on a row points to a missing entry.
StoreOffer const& OfferOf(int item)
{
    for (StoreOffer const& o : SampleStoreOffers())
        if (o.category == kSinglePlayerCategory && o.item == item)
            return o;
    return SampleStoreOffers().front();
}

std::string Numbered(char const* name, int i)
{
    return name + std::to_string(i);
}

// var <local> = new Array();
void NewArray(A& a, char const* local)
{
    a.pushString(local).pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
}

// <native>(first, second, third, fourth) with four new arrays.
void FillArrays(A& a, char const* native, std::array<char const*, 4> const& arrays)
{
    // The names must be in the native's parameter order. Pushing them from the last to the first
    // makes the first name the first argument. The results come back in the arrays, which stay
    // behind as locals for Element to read.
    for (char const* n : arrays)
        NewArray(a, n);
    for (int i = 3; i >= 0; --i)
        a.pushString(arrays[static_cast<std::size_t>(i)]).op(A::kGetVariable);
    a.pushInt(4).pushString(native).op(A::kCallFunction).op(A::kPop);
}

// <array>[i]
void Element(A& a, char const* array, int i)
{
    a.pushString(array).op(A::kGetVariable).pushInt(i).op(A::kGetMember);
}

// The screen's lines and Buy buttons from the game's lists.
void DefineRefresh(A& a)
{
    // Draws the twelve rows from two lists of six: items 0 to 5 from NativeGetItemsSP, and 6 to 11
    // from NativeGetUpgradesSP. It runs when the screen shows and after each Buy.
    storescreen::DefineMethod(a, "refresh", {}, [&] {
        FillArrays(a, "NativeGetItemsSP", {"prices", "canBuy", "counts", "promos"});
        for (int i = 0; i < 6; ++i) {
            storescreen::Self(a, {Numbered("lbl_value", i).c_str()});
            a.pushString("text");
            // The string in the middle makes both additions join text: a price of 600 and a count
            // of 2 give "600  x2".
            Element(a, "prices", i);
            // The ammunition refill has no count.
            if (i > 0) {
                a.pushString("  x").op(A::kAdd2);
                Element(a, "counts", i);
                a.op(A::kAdd2);
            }
            a.op(A::kSetMember);
            storescreen::Self(a, {Numbered("btn_buy", i).c_str()});
            a.pushString("_visible");
            Element(a, "canBuy", i);
            a.op(A::kSetMember);
        }
        FillArrays(a, "NativeGetUpgradesSP", {"uprices", "ucanBuy", "owned", "upromos"});
        for (int k = 0; k < 6; ++k) {
            // The list counts from 0 but the screen's names go on from 6, so k = 3 reads entry 3
            // and writes to lbl_value9 and btn_buy9.
            std::string const item = std::to_string(6 + k);
            std::string const owned = "owned" + item, shown = "shown" + item;
            storescreen::Self(a, {("lbl_value" + item).c_str()});
            a.pushString("text");
            Element(a, "owned", k);
            a.branchIfTrue(owned);
            Element(a, "uprices", k);
            a.jump(shown);
            a.label(owned).pushString(kPauseStoreOwnedText);
            a.label(shown).op(A::kSetMember);
            // An owned magazine offers no Buy, whatever the credits.
            storescreen::Self(a, {("btn_buy" + item).c_str()});
            a.pushString("_visible");
            Element(a, "owned", k);
            a.branchIfTrue("hide" + item);
            Element(a, "ucanBuy", k);
            a.jump("set" + item);
            a.label("hide" + item).pushBool(false);
            a.label("set" + item).op(A::kSetMember);
        }
    });
}

// Item i's Buy: the game's purchase, what it did on the result line, the lines again.
void DefineBuy(A& a, int item)
{
    storescreen::DefineMethod(a, Numbered("buy", item).c_str(), {}, [&] {
        std::string const refused = Numbered("refused", item), written = Numbered("written", item);
        // "r" is the local's name, waiting for DefineLocal. The 1 after the item is the argument
        // count and not an argument: item 8 calls NativeBuyUpgradeSP(2), item 4 calls
        // NativeBuyItemSP(4). An undefined result is taken as a refusal.
        a.pushString("r");
        a.pushInt(item < 6 ? item : item - 6).pushInt(1);
        a.pushString(item < 6 ? "NativeBuyItemSP" : "NativeBuyUpgradeSP").op(A::kCallFunction);
        a.op(A::kDefineLocal);
        storescreen::Self(a, {"lbl_result"});
        a.pushString("text");
        a.pushString("r").op(A::kGetVariable).pushUndefined().op(A::kEquals2);
        a.branchIfTrue(refused);
        a.pushString(std::string(kPauseStoreBoughtText) + " " + OfferOf(item).label);
        a.jump(written);
        a.label(refused).pushString(kPauseStoreRefusedText);
        a.label(written).op(A::kSetMember);
        // Emits this.refresh() after the purchase, so prices, counts and Buy buttons follow from
        // what the game holds now.
        a.pushInt(0);
        storescreen::Self(a);
        a.pushString("refresh").op(A::kCallMethod).op(A::kPop);
    });
}

} // namespace
} // namespace pausestore

// The box as left, top, right, bottom. Items fill two columns of six: item 7 is in the second
// column, row 1, as 7 % 6 is 1. PauseStoreScreen places its buttons with this function.
std::array<int, 4> PauseStoreBuyButton(int item)
{
    int const x = kPauseStoreColumnX[item < 6 ? 0 : 1];
    int const y = kPauseStoreRowY0 + (item % 6) * kPauseStoreRowStep;
    return {x + kPauseStoreBuyX0, y, x + kPauseStoreBuyX1, y + kPauseStoreRowHeight};
}

// The same column and row as the Buy button, with the box drawn in by 6 at the top and bottom.
// Left and width agree with the lbl_value field in PauseStoreScreen.
std::array<int, 4> PauseStoreValue(int item)
{
    int const x = kPauseStoreColumnX[item < 6 ? 0 : 1] + kPauseStoreNameWidth;
    int const y = kPauseStoreRowY0 + (item % 6) * kPauseStoreRowStep;
    return {x, y + 6, x + kPauseStoreValueWidth, y + kPauseStoreRowHeight - 6};
}

MenuScreen PauseStoreScreen()
{
    using pausestore::A;
    MenuScreen s{kPauseStoreScreen, kMenuPanelColour, kPauseStorePanel[0], kPauseStorePanel[1], kPauseStorePanel[2],
                 kPauseStorePanel[3], "Store", {}, {}};
    A a;
    // Each item gets a fixed name, a value for refresh to fill, and a Buy button with its own
    // method. refresh addresses items 0 to 11 by name, so kSinglePlayerItems has to agree with
    // that.
    for (int i = 0; i < kSinglePlayerItems; ++i) {
        int const x = kPauseStoreColumnX[i < 6 ? 0 : 1];
        int const y = kPauseStoreRowY0 + (i % 6) * kPauseStoreRowStep;
        s.fields.push_back({pausestore::Numbered("lbl_name", i), x, y + 10, kPauseStoreNameWidth,
                            pausestore::OfferOf(i).label});
        s.fields.push_back({pausestore::Numbered("lbl_value", i), x + kPauseStoreNameWidth, y + 10, kPauseStoreValueWidth});
        std::array<int, 4> const buy = PauseStoreBuyButton(i);
        MenuButton b = storescreen::StoreButton(pausestore::Numbered("btn_buy", i), buy[0], buy[1], buy[2], buy[3], "Buy");
        b.method = pausestore::Numbered("buy", i);
        s.buttons.push_back(b);
        pausestore::DefineBuy(a, i);
    }
    s.fields.push_back({"lbl_result", kPauseStorePanel[0], kPauseStoreResultY, kPauseStorePanel[2] - kPauseStorePanel[0]});
    s.buttons.push_back([] {
        MenuButton b = storescreen::StoreButton("btn_back", kBackButtonX0, kBackButtonY0, kBackButtonX1, kBackButtonY1, "Back");
        b.command = "PopMenu";
        b.textId = "back";
        return b;
    }());
    pausestore::DefineRefresh(a);
    s.script = storescreen::Bytes(a);
    // Each time it shows: the lines as the game has them now, no word of an earlier Buy.
    A show;
    // The result line is cleared here and not in refresh, because a Buy calls refresh right after
    // writing its message, which would then be lost.
    show.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
    show.pushString("lbl_result").op(A::kGetMember).pushString("text").pushString("").op(A::kSetMember);
    show.pushInt(0).pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
    show.pushString("refresh").op(A::kCallMethod).op(A::kPop);
    s.showScript = storescreen::Bytes(show);
    return s;
}

// Adds the button that pushes the pause store and moves the panel's lower edge to 20 below it. The
// edge is set and not added to, so whatever height the panel had before is replaced.
void AddPauseStoreEntry(MenuScreen& pause)
{
    MenuButton store = storescreen::StoreButton("btn_store", kPauseStoreButton[0], kPauseStoreButton[1],
                                                kPauseStoreButton[2], kPauseStoreButton[3], "Store");
    store.command = "PushMenu";
    store.argument = kPauseStoreScreen;
    pause.buttons.push_back(store);
    // Room for it below "Quit".
    pause.y1 = kPauseStoreButton[3] + 20;
}

namespace militarysupport {
namespace {

using storescreen::A;

std::string Numbered(char const* name, int i)
{
    return name + std::to_string(i);
}

// The credits, each row's price and its Buy, as the game has them now.
void DefineRefresh(A& a)
{
    // Emits NativeGetKillStreakPrices(prices, canBuy, promos), with the arrays pushed in reverse,
    // then copies entry i of prices and canBuy to row i. The credits come from a separate confirm
    // call for streak 0, of which only Bank is read.
    storescreen::DefineMethod(a, "refresh", {}, [&] {
        for (char const* n : {"prices", "canBuy", "promos"})
            a.pushString(n).pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
        for (char const* n : {"promos", "canBuy", "prices"})
            a.pushString(n).op(A::kGetVariable);
        a.pushInt(3).pushString("NativeGetKillStreakPrices").op(A::kCallFunction).op(A::kPop);
        storescreen::ConfirmInto(a, "o", [&] { a.pushInt(0).pushString("KillStreaks"); });
        storescreen::Self(a, {"lbl_bank"});
        a.pushString("text").pushString("Credits ");
        storescreen::Member(a, "o", "Bank");
        a.op(A::kAdd2).op(A::kSetMember);
        for (int i = 0; i < kKillStreakRows; ++i) {
            storescreen::Self(a, {Numbered("lbl_price", i).c_str()});
            a.pushString("text").pushString("prices").op(A::kGetVariable).pushInt(i).op(A::kGetMember);
            a.op(A::kSetMember);
            storescreen::Self(a, {Numbered("btn_buy", i).c_str()});
            a.pushString("_visible").pushString("canBuy").op(A::kGetVariable).pushInt(i).op(A::kGetMember);
            a.op(A::kSetMember);
        }
    });
}

// Kill streak i's Buy: the game's purchase; the credits before and after tell whether it was
// made (the game's answer is the same text either way).
void DefineBuy(A& a, int streak)
{
    storescreen::DefineMethod(a, Numbered("buy", streak).c_str(), {}, [&] {
        std::string const refused = Numbered("refused", streak), written = Numbered("written", streak);
        // The credits must be read before the purchase and again after it, into two locals. If
        // they went from 2000 to 1100 the purchase was made; 700 both times means it was refused.
        // This needs a price above zero, as a free streak would read as refused.
        storescreen::ConfirmInto(a, "before", [&] { a.pushInt(streak).pushString("KillStreaks"); });
        a.pushInt(-1).pushInt(streak).pushString("KillStreaks");
        a.pushInt(3).pushString("NativeBuyItem").op(A::kCallFunction).op(A::kPop);
        storescreen::ConfirmInto(a, "after", [&] { a.pushInt(streak).pushString("KillStreaks"); });
        storescreen::Self(a, {"lbl_result"});
        a.pushString("text");
        storescreen::Member(a, "before", "Bank");
        storescreen::Member(a, "after", "Bank");
        a.op(A::kEquals2).branchIfTrue(refused);
        a.pushString(std::string(kMilitarySupportBoughtText) + " " + KillStreakOffer(streak).label);
        a.jump(written);
        a.label(refused).pushString(kMilitarySupportRefusedText);
        a.label(written).op(A::kSetMember);
        a.pushInt(0);
        storescreen::Self(a);
        a.pushString("refresh").op(A::kCallMethod).op(A::kPop);
    });
}

} // namespace
} // namespace militarysupport

// As with the pause store's lookup, a number that is not in the table gives the first offer.
StoreOffer const& KillStreakOffer(int streak)
{
    for (StoreOffer const& o : SampleStoreOffers())
        if (o.category == kKillStreakCategory && o.item == streak)
            return o;
    return SampleStoreOffers().front();
}

// The box as left, top, right, bottom, one row per streak in a single column. The screen builds
// its buttons from it.
std::array<int, 4> MilitarySupportBuyButton(int streak)
{
    int const y = kMilitarySupportRowY0 + streak * kMilitarySupportRowStep;
    return {kMilitarySupportBuyX0, y, kMilitarySupportBuyX1, y + kMilitarySupportRowHeight};
}

std::array<int, 4> MilitarySupportPrice(int streak)
{
    int const y = kMilitarySupportRowY0 + streak * kMilitarySupportRowStep;
    return {kMilitarySupportPriceX, y + 6, kMilitarySupportPriceX + kMilitarySupportPriceWidth, y + kMilitarySupportRowHeight - 6};
}

// The rows' names are fixed when the screen is built; prices, credits and the Buy buttons'
// visibility wait for refresh, which the show script calls after clearing the message of an
// earlier Buy.
MenuScreen MilitarySupportScreen()
{
    using militarysupport::A;
    MenuScreen s{kMilitarySupportScreen, kMenuPanelColour, kMilitarySupportPanel[0], kMilitarySupportPanel[1],
                 kMilitarySupportPanel[2], kMilitarySupportPanel[3], "Military support", {}, {}};
    s.fields.push_back({"lbl_bank", kMilitarySupportNameX, kMilitarySupportBankY,
                        kMilitarySupportBuyX1 - kMilitarySupportNameX});
    A a;
    for (int i = 0; i < kKillStreakRows; ++i) {
        int const y = kMilitarySupportRowY0 + i * kMilitarySupportRowStep;
        s.fields.push_back({militarysupport::Numbered("lbl_name", i), kMilitarySupportNameX, y + 10,
                            kMilitarySupportNameWidth, KillStreakOffer(i).label});
        s.fields.push_back({militarysupport::Numbered("lbl_price", i), kMilitarySupportPriceX, y + 10,
                            kMilitarySupportPriceWidth});
        std::array<int, 4> const buy = MilitarySupportBuyButton(i);
        MenuButton b = storescreen::StoreButton(militarysupport::Numbered("btn_buy", i), buy[0], buy[1], buy[2], buy[3], "Buy");
        b.method = militarysupport::Numbered("buy", i);
        s.buttons.push_back(b);
        militarysupport::DefineBuy(a, i);
    }
    s.fields.push_back({"lbl_result", kMilitarySupportNameX, kMilitarySupportResultY,
                        kMilitarySupportBuyX1 - kMilitarySupportNameX});
    s.buttons.push_back([] {
        MenuButton b = storescreen::StoreButton("btn_back", kBackButtonX0, kBackButtonY0, kBackButtonX1, kBackButtonY1, "Back");
        b.command = "PopMenu";
        b.textId = "back";
        return b;
    }());
    militarysupport::DefineRefresh(a);
    s.script = storescreen::Bytes(a);
    // Each time it shows: the rows as the game has them now, no word of an earlier Buy.
    A show;
    show.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
    show.pushString("lbl_result").op(A::kGetMember).pushString("text").pushString("").op(A::kSetMember);
    show.pushInt(0).pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
    show.pushString("refresh").op(A::kCallMethod).op(A::kPop);
    s.showScript = storescreen::Bytes(show);
    return s;
}

// Appends the button to the end of the armory's list; pressing it pushes the military support
// screen by name.
void AddMilitarySupportEntry(MenuScreen& armory)
{
    MenuButton entry = storescreen::StoreButton("btn_militarySupport", kMilitarySupportButton[0], kMilitarySupportButton[1],
                                                kMilitarySupportButton[2], kMilitarySupportButton[3], "Military support");
    entry.command = "PushMenu";
    entry.argument = kMilitarySupportScreen;
    armory.buttons.push_back(entry);
}

void AddStoreEntry(MenuScreen& start)
{
    MenuButton store = storescreen::StoreButton("btn_store", kStoreButton[0], kStoreButton[1], kStoreButton[2],
                                                kStoreButton[3], "Store");
    store.command = "PushMenu";
    store.argument = kStoreScreen;
    // Inserted before the last button, which so remains last. The menu must already have at least
    // one button, because end() - 1 is not valid on an empty list.
    start.buttons.insert(start.buttons.end() - 1, store);
}

} // namespace vntools::sample
