#include "vntools/SampleStore.h"

#include "swfwriter/As2Assembler.h"

#include <string>
#include <vector>

namespace vntools::sample {

namespace storescreen {
namespace {

using A = swfwriter::As2Assembler;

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
    a.pushString("this").op(A::kGetVariable);
    for (char const* m : members)
        a.pushString(m).op(A::kGetMember);
}

template <typename Body>
void DefineMethod(A& a, char const* name, std::vector<std::string> const& params, Body body)
{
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
    a.pushString(local);
    pushArguments();
    a.pushInt(2).pushString("NativeConfirmPurchase").op(A::kCallFunction).op(A::kDefineLocal);
}

void Member(A& a, char const* local, char const* member)
{
    a.pushString(local).op(A::kGetVariable).pushString(member).op(A::kGetMember);
}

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
    auto showRows = [&](bool shown) {
        a.pushBool(shown).pushInt(1);
        Self(a);
        a.pushString("showRows").op(A::kCallMethod).op(A::kPop);
    };
    DefineMethod(a, "open", {"word", "item", "name"}, [&] {
        Self(a);
        a.pushString("word").pushString("word").op(A::kGetVariable).op(A::kSetMember);
        Self(a);
        a.pushString("item").pushString("item").op(A::kGetVariable).op(A::kSetMember);
        ConfirmInto(a, "o", [&] { a.pushString("item").op(A::kGetVariable).pushString("word").op(A::kGetVariable); });
        Self(a, {"lbl_item"});
        a.pushString("text").pushString("name").op(A::kGetVariable).op(A::kSetMember);
        Self(a, {"lbl_cost"});
        a.pushString("text").pushString("Price ");
        Member(a, "o", "Purchase");
        a.op(A::kAdd2).op(A::kSetMember);
        Self(a, {"btn_buy"});
        a.pushString("_visible");
        Member(a, "o", "CanBuy");
        a.op(A::kSetMember);
        Member(a, "o", "CanBuy");
        a.branchIfTrue("canBuy");
        Self(a, {"lbl_after"});
        a.pushString("text").pushString("Cannot buy").op(A::kSetMember);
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
    DefineMethod(a, "buy", {}, [&] {
        a.pushInt(-1);
        Self(a, {"item"});
        Self(a, {"word"});
        a.pushInt(3).pushString("NativeBuyItem").op(A::kCallFunction).op(A::kPop);
        showRows(true);
        Self(a);
        a.pushString("_visible").pushBool(false).op(A::kSetMember);
    });
    DefineMethod(a, "cancel", {}, [&] {
        showRows(true);
        Self(a);
        a.pushString("_visible").pushBool(false).op(A::kSetMember);
    });
    box.script = Bytes(a);
    return box;
}

} // namespace
} // namespace storescreen

std::vector<StoreOffer> const& SampleStoreOffers()
{
    static std::vector<StoreOffer> const offers = {
        {"Weapons", 0, 3, "Carbine", 0, false},
        {"Weapons", 0, 19, "Sidearm", 4500, false},
        {"Grenades", 3, 0, "Frag grenade", 300, true},
        {"Perks", 4, 6, "Steady aim", 800, false},
        {"PresetSlots", 2, 3, "Preset slot 4", 1000, false},
    };
    return offers;
}

std::string StoreCatalogueJson(std::vector<StoreOffer> const& offers)
{
    std::string json = "[\n";
    for (std::size_t i = 0; i < offers.size(); ++i) {
        StoreOffer const& o = offers[i];
        std::string const item = "vexmoor.store." + std::to_string(o.category + 1) + "." + std::to_string(o.item + 1);
        json += R"( {"id":"offer.)" + std::to_string(o.category + 1) + "." + std::to_string(o.item + 1) + R"(","name":")" +
                o.label + R"(",)";
        if (o.promo)
            json += R"("isPromo":"true",)";
        json += R"("input":{"items":[{"id":"credits","amount":)" + std::to_string(o.price) + "}]},";
        json += R"("output":{"id":")" + item + R"(","name":")" + o.label + R"(","items":[{"id":")" + item + R"("}]}})";
        json += i + 1 < offers.size() ? ",\n" : "\n";
    }
    return json + "]\n";
}

std::string SampleStoreCatalogue()
{
    return StoreCatalogueJson(SampleStoreOffers());
}

MenuScreen StoreScreen()
{
    using storescreen::A;
    MenuScreen s{kStoreScreen, kMenuPanelColour, 200, 90, 760, 580, "Store", {}, {}};
    std::vector<StoreOffer> const& offers = SampleStoreOffers();
    s.fields.push_back({"lbl_bank", kStoreRowX0, kStoreBankY, kStorePriceX1 - kStoreRowX0});
    A a;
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
            a.pushString(o.label).pushInt(o.item).pushString(o.word).pushInt(3);
            storescreen::Self(a, {"billing_popUp"});
            a.pushString("open").op(A::kCallMethod).op(A::kPop);
        });
    }
    s.buttons.push_back([] {
        MenuButton b = storescreen::StoreButton("btn_back", kBackButtonX0, kBackButtonY0, kBackButtonX1, kBackButtonY1, "Back");
        b.command = "PopMenu";
        b.textId = "back";
        return b;
    }());
    // Every frame, from the game: the credits and each row's price ("-" when it has none).
    storescreen::DefineMethod(a, "onEnterFrame", {}, [&] {
        storescreen::ConfirmInto(a, "o", [&] { a.pushInt(offers[1].item).pushString(offers[1].word); });
        storescreen::Self(a, {"lbl_bank"});
        a.pushString("text").pushString("Credits ");
        storescreen::Member(a, "o", "Bank");
        a.op(A::kAdd2).op(A::kSetMember);
        for (int i = 0; i < kStoreRows; ++i) {
            StoreOffer const& o = offers[static_cast<std::size_t>(i + 1)];
            std::string const field = "lbl_price" + std::to_string(i);
            std::string const none = "none" + std::to_string(i), done = "done" + std::to_string(i);
            storescreen::ConfirmInto(a, "p", [&] { a.pushInt(o.item).pushString(o.word); });
            storescreen::Self(a, {field.c_str()});
            a.pushString("text");
            storescreen::Member(a, "p", "Purchase");
            a.pushString("").op(A::kEquals2).branchIfTrue(none);
            storescreen::Member(a, "p", "Purchase");
            a.jump(done);
            a.label(none).pushString("-");
            a.label(done).op(A::kSetMember);
        }
    });
    s.script = storescreen::Bytes(a);
    s.popups = {storescreen::BillingPopUp()};
    return s;
}

void AddStoreEntry(MenuScreen& start)
{
    MenuButton store = storescreen::StoreButton("btn_store", kStoreButton[0], kStoreButton[1], kStoreButton[2],
                                                kStoreButton[3], "Store");
    store.command = "PushMenu";
    store.argument = kStoreScreen;
    start.buttons.insert(start.buttons.end() - 1, store);
}

} // namespace vntools::sample
