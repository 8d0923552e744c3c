// Every native of the table: registered in its sets, called from an assembled script with
// valid arguments and its effect on the game checked, and called with wrong counts and kinds
// (undefined result, one logged line, no effect).
#include "NativeTestSupport.h"

#include <map>
#include <set>

#include "Profiles/RanksMP.h"
#include "vnwebtools/tracking/ItemsTrackingIds.h"

using namespace nativetest;

namespace {

// One row describes a native for two tests: the valid call with its expected answer and log, and
// the calls that have to be refused. Keeping both in one row means a change to a native's
// parameters is made in a single place. Fields left empty still count: an empty effect demands
// that the call records nothing.
struct Case {
    char const* name;
    std::vector<Arg> args;
    // The expected answer as text, as Result gives it: "undefined" for no value, "[object Object]"
    // for a plain object. A "*" accepts whatever is not undefined, for answers whose exact value
    // is checked elsewhere.
    char const* result;
    // The exact log of the call, in order, with "; " between entries. NativeHideArmory, for
    // example, must first set the timer and then hide the armory, giving "timer 0; hide armory";
    // the same two steps reversed would fail.
    std::string effect;
    // Wrong calls beyond the automatic one (the valid arguments and one string more).
    std::vector<std::vector<Arg>> wrong;
};

// The table is a local static, built on the first call and then shared by the tests, so the
// returned reference stays valid and the rows must not be changed. The tracking id in the
// NativeBuyItem row is computed at that moment by ItemsTrackingIds::Get instead of being written
// out.
std::vector<Case> const& Cases()
{
    // Row order matters, because the valid calls run from top to bottom against one set of
    // services and settings. NativeSetPreset stores 2 before NativeGetCurrentArmoryPreset expects
    // "2", and NativeIsVeteranAvailable is asked before NativeAcceptVeteran. Several rows also
    // mark a limit: NativeSetKillSignatureString is valid with 63 and wrong with 64,
    // NativeSetKillSignatureSound valid with 10 and wrong with 11. When such a limit moves, both
    // numbers in the row move with it.
    static std::vector<Case> const cases = {
        {"NativePlaySound", {N(12)}, "undefined", "play 12", {{}, {S("12")}}},
        {"NativeStopSound", {N(12)}, "undefined", "stop 12 400", {{}, {B(true)}}},
        {"NativePlaySong", {}, "undefined", "play button", {}},
        {"NativePauseSong", {}, "undefined", "pause button", {}},
        {"NativeGoToNextPlayList", {}, "undefined", "next list", {}},
        {"NativeGoToPreviousPlayList", {}, "undefined", "previous list", {}},
        {"NativeGoToNextSong", {}, "undefined", "", {}},
        {"NativeGoToPreviousSong", {}, "undefined", "", {}},
        {"NativeExitApp", {}, "undefined", "", {}},
        {"NativeGetString", {N(7)}, "Hello", "", {{}, {S("7")}}},
        {"NativeGetVersionText", {N(9)}, "Version 1.0.0 ", "", {{}, {S("9")}}},
        {"NativeGetGyro", {V("obj")}, "false", "", {{}, {N(1)}}},
        {"NativeSetDebug", {S("ShowFps"), B(true)}, "undefined", "", {{S("ShowFps")}, {N(1), B(true)}}},
        {"NativeIsActiveDebug", {S("Dismemberment")}, "true", "", {{}, {N(2)}}},
        {"NativeReleaseUnusedTexture", {}, "undefined", "textures", {}},
        {"NativeGetViewPort", {}, "[object Object]", "", {}},
        {"NativeCloseHints", {}, "undefined", "hide hint", {}},
        {"NativeTestWiFi", {}, "true", "wifi quiet", {{S("yes")}}},
        {"NativeShouldShowAskReview", {}, "false", "", {}},
        {"NativeIsKorean", {}, "0", "", {}},
        {"NativeNoMoreAskingForReview", {}, "undefined", "", {}},
        {"NativeCursor", {N(1), S("hi")}, "undefined", "", {{N(1)}}},
        {"NativeIsXperiaPlay", {}, "0", "", {}},
        {"NativeSwapButtons", {}, "0", "", {}},
        {"NativeGetWidth", {}, "1280", "", {}},
        {"NativeGetHeight", {}, "800", "", {}},
        {"NativeIsHTCDevice", {}, "1", "", {}},
        {"NativeUpdateAvailable", {}, "false", "", {}},
        {"NativeAppStoreUpdate", {}, "undefined", "store", {}},
        {"NativeIsMPEnable", {}, "true", "", {}},
        {"NativeSetPostEffectActive", {B(true)}, "undefined", "menu effect 1; effect on 13 0", {{}, {S("on")}}},
        {"NativeSetInfraEffectInverted", {S("toggle")}, "undefined", "infra toggle", {{}, {N(1)}}},
        {"NativePlayOptionsSFX", {B(true)}, "undefined", "play 659 loop", {{}, {S("on")}}},
        {"NativePlayOptionsMusic", {B(false)}, "undefined", "music pause", {{}, {S("off")}}},
        {"NativeIsAndroid", {}, "false", "", {}},
        {"NativeGetListMissions", {V("a"), V("b"), V("c"), V("d"), V("e")}, "2", "", {{N(1)}, {V("a"), S("b")}}},
        {"NativeLoadLevel", {N(1)}, "undefined", "pop all; load chapter 1 0; hide background", {{}, {S("1")}}},
        {"NativeGoToMultiplayer", {}, "undefined", "multiplayer menus", {}},
        {"NativeBuyItemSP", {N(2)}, "Bought", "buy 2; track 11267 50", {{}, {S("2")}, {N(6)}, {N(-1)}}},
        {"NativeBuyUpgradeSP", {N(1)}, "Bought", "buy 7; track 11272 70", {{}, {B(true)}, {N(6)}, {N(-1)}}},
        {"NativeGetItemsSP", {V("a"), V("b"), V("c"), V("d")}, "undefined", "", {{N(1)}}},
        {"NativeGetUpgradesSP", {V("a"), V("b"), V("c"), V("d")}, "undefined", "", {{S("a")}}},
        {"NativeAddFunds", {N(100)}, "undefined", "", {{}, {S("100")}, {N(-5)}}},
        {"NativeGetArmoryItemListWeapon", {V("a"), V("b"), V("c"), V("d"), N(0), N(0), V("e")}, "*", "", {{V("a")}, {V("a"), V("b"), V("c"), V("d"), N(0), N(6)}}},
        {"NativeGetArmoryItemListPerk", {V("a"), V("b"), V("c"), V("d"), N(0), N(0), V("e")}, "*", "", {{V("a"), V("b"), V("c"), V("d"), S("0"), N(0)}}},
        {"NativeGetArmoryItemListGrenade", {V("a"), V("b"), V("c"), V("d"), N(0), V("e")}, "*", "", {{V("a"), V("b"), V("c"), V("d"), N(-2)}, {V("a"), V("b"), V("c"), V("d"), V("e")}}},
        {"NativeGetArmoryItemListAttachment", {V("a"), N(-1), N(-1), N(0)}, "undefined", "", {{V("a"), N(10), N(-1), N(0)}, {V("a")}}},
        {"NativeGetArmoryItemListAttachmentCurrent", {V("a"), V("b"), V("c"), N(0), B(false)}, "[object Object]", "", {{V("a"), V("b"), V("c"), N(9), B(false)}}},
        {"NativeAvailableAttachmentsCountForWeapon", {N(0)}, "*", "", {{}, {S("0")}}},
        {"NativeGetAttachmentSlots", {}, "[object Object]", "", {}},
        {"NativeGetArmoryWeaponDetail", {N(0)}, "[object Object]", "", {{}, {N(32)}, {N(-1)}}},
        {"NativeGetArmoryPerkDetail", {N(0)}, "[object Object]", "", {{}, {N(16)}}},
        {"NativeGetArmoryGrenadeDetail", {N(0)}, "[object Object]", "", {{}, {N(7)}}},
        {"NativeGetArmoryAttachmentDetail", {N(0)}, "[object Object]", "", {{}, {N(10)}}},
        {"NativeEquipPrimaryWeapon", {N(-1), N(0)}, "undefined", "", {{N(0)}, {N(32), N(0)}, {N(0), N(6)}}},
        {"NativeEquipSecondaryWeapon", {N(-1), N(0)}, "undefined", "", {{N(0)}, {N(-2), N(0)}}},
        {"NativeEquipAttachment", {N(-1), N(-1), N(0), B(false)}, "undefined", "", {{N(-1), N(-1), N(0)}, {N(10), N(-1), N(0), B(false)}}},
        {"NativeEquipPerk", {N(0), N(0)}, "undefined", "", {{N(-1), N(0)}, {N(16), N(0)}}},
        {"NativeEquipGrenade", {N(0), N(0)}, "undefined", "", {{N(-1), N(0)}, {N(7), N(0)}}},
        {"NativeIsMilitarySupportAllowed", {}, "*", "", {}},
        {"NativeHideArmory", {}, "undefined", "timer 0; hide armory", {}},
        {"NativeArmoryIsHiding", {}, "undefined", "timer -1; armory hidden", {}},
        {"NativeConfirmPurchase", {S("Grenades"), N(1)}, "[object Object]", "", {{S("Grenades")}, {S("Grenades"), N(7)}, {S("Grenades"), S("1")}}},
        {"NativeBuyItem", {S("KillStreaks"), N(1)}, "Bought",
         "kill streak 1; track " + std::to_string(ItemsTrackingIds::Get(ItemsTrackingIds::eItemCategories(6), 1)) + " 30", {{S("KillStreaks")}, {S("KillStreaks"), N(5)}, {S("Attachments"), N(0), N(26)}}},
        {"NativeGetKillStreakPrices", {V("a"), V("b"), V("c")}, "undefined", "", {{N(0)}}},
        {"NativeAddFundsOnline", {}, "undefined", "online store 1; online login", {}},
        {"NativeCancelAddFundsOnline", {}, "undefined", "online store 0", {}},
        {"NativeGetListInAppPurchase", {}, "undefined", "", {}},
        {"NativeInAppPurchaseBuyItem", {N(1)}, "undefined", "", {}},
        {"NativeInAppPurchaseGetTransactionStatus", {N(1)}, "undefined", "", {}},
        {"NativeGetPlayerReport", {}, "[object Object]", "", {}},
        {"NativeGetPlayerStatistics", {S("")}, "[object Object]", "", {{}, {N(0)}}},
        {"NativeFillPlayerInfo", {S(""), V("a")}, "[object Object]", "", {{}, {N(1), V("a")}, {S(""), N(1)}}},
        {"NativeShouldAutoLogin", {}, "2", "", {}},
        {"NativeSetPreset", {N(2)}, "undefined", "", {{}, {S("2")}, {N(6)}, {N(-1)}}},
        {"NativeGetCurrentArmoryPreset", {}, "2", "", {}},
        {"NativeGetPresetList", {V("a"), V("b"), V("c")}, "undefined", "", {{N(0)}}},
        {"NativeGetPreset", {N(-1)}, "[object Object]", "", {{}, {S("0")}, {N(6)}, {N(-2)}}},
        {"NativeGetKillSignatureStrings", {V("a"), V("b"), V("c")}, "0", "", {{B(true)}}},
        {"NativeGetKillSignatureBackgrounds", {V("a"), V("b"), V("c")}, "0", "", {{S("a")}}},
        {"NativeGetKillSignaturePicture", {V("a"), V("b")}, "0", "", {{N(1)}}},
        {"NativeGetKillSignatureSounds", {V("a"), V("b"), V("c"), V("d")}, "0", "", {{V("a"), N(1)}}},
        {"NativeSetKillSignatureString", {N(63)}, "undefined", "", {{}, {N(64)}, {S("1")}}},
        {"NativeSetKillSignatureBackground", {N(9)}, "undefined", "", {{}, {N(10)}, {N(-1)}}},
        {"NativeSetKillSignaturePicture", {N(63)}, "undefined", "", {{}, {N(64)}, {B(true)}}},
        {"NativeSetKillSignatureSound", {N(10)}, "undefined", "", {{}, {N(11)}, {N(-1)}}},
        {"NativeSetOverallKillSignature", {}, "[object Object]", "", {}},
        {"NativeGetUnlockEarned", {V("a"), V("b"), V("c")}, "undefined", "", {{V("a"), S("b")}, {N(1), V("b"), V("c")}}},
        {"NativeGetRoomList", {V("a"), V("b"), V("c"), V("d"), V("e"), N(0), S(""), S("lan"), B(false)}, "[object Object]",
         "discover; update list", {{V("a")}, {V("a"), V("b"), V("c"), V("d"), V("e"), S("0"), S(""), S("lan")}}},
        {"NativeGetRoomDetail", {S("1"), S("lan")}, "[object Object]", "", {{S("1")}, {N(1), S("lan")}}},
        {"NativeGetMoreRooms", {N(0), S("lan")}, "0", "", {{N(0)}, {S("0"), S("lan")}}},
        {"NativeJoinRoom", {S("alpha01"), S("lan")}, "undefined", "start link 127.0.0.1; waiting", {{S("alpha01")}, {N(1), S("lan")}}},
        {"NativeJoinRoomByName", {S("Room")}, "undefined", "room name Room; request type 1; activate", {{}, {N(1)}}},
        {"NativeStopRefreshingRoomOnline", {}, "undefined", "deactivate", {}},
        {"NativeGetMatchLobbyDetails", {}, "[object Object]", "", {}},
        {"NativeGetMatchLobbyPlayers", {V("a"), V("b"), V("c"), V("d")}, "[object Object]", "", {{V("a"), B(true)}, {N(1), V("b"), V("c"), V("d")}}},
        {"NativeSetReadyState", {S("GameEventReady")}, "undefined", "ready 1", {{}, {N(1)}}},
        {"NativeSetMsgAvailable", {S("TopScreenMessage")}, "undefined", "available 2", {{}, {B(true)}}},
        {"NativeGetCountDownValue", {}, "[object Object]", "", {}},
        {"NativeChangeTeam", {}, "undefined", "change team 1", {}},
        {"NativeStartNow", {}, "undefined", "clear objectives; pop all; armory", {}},
        {"NativeCanHostStartNewMatch", {}, "true", "", {}},
        {"NativeGoToMainMenu", {}, "undefined", "main menu", {}},
        {"NativeGetScoreBoard", {N(-1), S(""), V("a"), V("b"), V("c"), V("d"), V("e"), V("f"), V("g"), V("h")}, "[object Object]", "",
         {{N(-1)}, {S("-1"), S(""), V("a"), V("b"), V("c"), V("d"), V("e"), V("f"), V("g"), V("h")},
          {N(5), S(""), V("a"), V("b"), V("c"), V("d"), V("e"), V("f"), V("g"), V("h")}}},
        {"NativeSetMultiplayerHubInfos", {V("a")}, "[object Object]", "", {{S("a")}, {N(1)}}},
        {"NativeGetPlayerInfo", {S("Bob")}, "undefined", "profile Bob 12317", {{}, {N(1)}}},
        {"NativeCancelGetPlayerInfo", {}, "undefined", "cancel profile", {}},
        {"NativeIsVeteranAvailable", {}, "true", "", {}},
        {"NativeAcceptVeteran", {}, "undefined", "", {}},
        {"NativeGetFriendsList", {V("a"), V("b"), V("c"), V("d"), V("e")}, "undefined", "", {{V("a"), N(1)}, {N(1), V("b"), V("c"), V("d"), V("e")}}},
        {"DownloadAvatarsForFriends", {V("a"), N(0)}, "undefined", "keep avatars 3; clear requests 3", {{V("a")}, {V("a"), S("1")}, {V("a"), N(1000)}}},
        {"NativeAddFriend", {S("Bob")}, "undefined", "friend request Bob; alert [] Bob asked OK", {{}, {N(1)}}},
        {"NativeInviteFriend", {S("Bob")}, "undefined", "message to Bob 8; alert [] Bob invited OK", {{}, {N(1)}}},
        {"NativeJoinFriend", {S("Bob")}, "undefined", "room name Bob; request type 2; activate", {{}, {N(1)}}},
        {"NativeGetFriendIsJoinable", {}, "undefined", "", {}},
        {"NativeGetFriendRank", {}, "undefined", "", {}},
        {"NativeGetMatchHistoryHeaders", {S("Bob")}, "undefined", "profile Bob 4032", {{}, {N(1)}}},
        {"NativeGetMatchHistoryDetails", {S("Bob"), N(2)}, "undefined", "profile Bob 512", {{S("Bob")}, {N(1), N(2)}}},
        {"NativeFillMatchHistoryHeaders", {V("a"), V("b"), V("c"), S("")}, "undefined", "", {{V("a")}, {V("a"), V("b"), V("c"), N(1)}}},
        {"NativeGetChallenges", {S("Bob")}, "undefined", "profile Bob 28", {{}, {N(1)}}},
        {"NativeFillChallenges", {S("Weapons"), S(""), V("a"), V("b"), V("c")}, "*", "", {{S("Weapons")}, {N(3), S(""), V("a"), V("b"), V("c")}}},
        {"NativeGetChallengeDetail", {N(0), S(""), V("a"), V("b"), V("c"), V("d")}, "*", "",
         {{N(0)}, {N(76), S(""), V("a"), V("b"), V("c"), V("d")}, {N(-1), S(""), V("a"), V("b"), V("c"), V("d")}}},
        {"NativeRequestLeaderboard", {B(true)}, "undefined", "sub state 0; ranks around", {{}, {S("x")}}},
        {"NativeFillLeaderboard", {V("a"), V("b"), V("c"), V("d"), V("e"), V("f"), V("g"), V("h"), V("i"), V("j"), V("k"), V("l")}, "-1", "",
         {{V("a"), N(1)}}},
    };
    return cases;
}

// Adds to the general fixture the game state that the rows of Cases rely on. The expected answers
// and the values set here belong together: changing a price, text or player means changing the
// rows that show it.
class NativeTableTest : public NativeFixture {
protected:
    void SetUp() override
    {
        // Has to come first, since the base class creates the settings object that is dereferenced
        // further down.
        NativeFixture::SetUp();
        // Text 9 is a template: the row for NativeGetVersionText expects "Version 1.0.0 ", so %v
        // becomes the version, the bracketed part disappears and the space before it stays. Text
        // 131903 is the answer expected from the purchases that succeed.
        services.texts = {{7, "Hello"}, {9, "Version %v (%r)"}, {131903, "Bought"}};
        // Prices of store category 12 by item. NativeBuyItemSP(2) buys item 2 for 50, while
        // NativeBuyUpgradeSP(1) is expected to buy item 7 for 70, so upgrade numbers start six
        // items further on (1 + 6 = 7).
        services.prices = {{2, 50}, {7, 70}};
        // Category 6, item 1 costs 30. This is what NativeBuyItem("KillStreaks", 1) pays, and the
        // same pair gives the tracking id in its row.
        services.storePrices = {{{6, 1}, 30}};
        // Three chapters with 2, 1 and 1 sections. With difficulty 0 and m_progress[0] at 1, as
        // set below, NativeGetListMissions is expected to answer 2 and not 3, so the row also
        // covers the limit that progress puts on the list.
        services.chapters = {{2, "A", -1, -1}, {1, "B", -1, -1}, {1, "C", -1, -1}};
        settings->m_difficulty = 0;
        settings->m_progress[0] = 1;
        // Templates for the alerts after a friend request or an invitation. The name replaces %s,
        // so for Bob the log shows "Bob asked" and "Bob invited".
        services.texts[327789] = "%s asked";
        services.texts[327783] = "%s invited";
        // Without this GetMatchResult returns null, and the players added below would stay out of
        // the natives' reach.
        services.match = true;
        services.opponentTeam = 1;
        // The order of the two calls fixes the indexes: "Me" becomes entry 0 and "Bob" entry 1.
        // Team -1 means that neither has a team.
        services.AddPlayer("Me", 5, 0, -1);
        services.AddPlayer("Bob", 7, 0, -1);
        // Points at the entry of "Me", the first one added above.
        services.result.localPlace = 0;
        // A veteran rank can be taken.
        settings->GetPlayerProfile()->AddXp(RanksMP::GetVeteranXP() + 1);
    }
};

// Builds the automatic wrong call: the valid arguments plus one string too many. The list is taken
// by value, so the shared row in Cases keeps its own arguments. For a native without parameters,
// such as NativeExitApp, the result is a call with the single argument "extra".
std::vector<Arg> WithExtra(std::vector<Arg> args)
{
    args.push_back(S("extra"));
    return args;
}

// Walks the real table and checks each entry in it, then compares its names with those in Cases. A
// native added to the table without a row in Cases makes this test fail.
TEST_F(NativeTableTest, EveryNativeIsRegisteredOnceUnderItsNameInAnyCase)
{
    std::size_t count = 0;
    NativeEntry const* table = GetNativeTable(count);
    std::set<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        // insert gives false in second when the name is already in the set, which is how a native
        // listed twice shows up.
        EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name;
        // The sets are bits of a mask, so an entry with 0 would match none of the masks given to
        // RegisterNatives.
        EXPECT_NE(table[i].sets, 0u) << table[i].name;
        vecta::ASValue fn;
        // An assertion and not an expectation, because fn holds no useful value when the lookup
        // fails.
        ASSERT_TRUE(vecta::get_builtin(vecta::kBuiltinObject, table[i].name, &fn)) << table[i].name;
        EXPECT_TRUE(fn.isFunction()) << table[i].name;
        // The lookup must also succeed with the name in lower case. The cast to unsigned char in
        // the loop is needed because std::tolower is undefined for negative values other than EOF,
        // and char may be signed.
        std::string lower = table[i].name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Passing nullptr asks only whether the name exists, without fetching the function.
        EXPECT_TRUE(vecta::get_builtin(vecta::kBuiltinObject, lower.c_str(), nullptr)) << lower;
    }
    // Registering the sets again (names of several sets included) adds no entry.
    int before = vecta::getBuiltinCount(vecta::kBuiltinObject);
    // SetUp has already registered this same mask, so this is a second registration of everything
    // and the count must not move.
    RegisterNatives(kNativeSetCommon | kNativeSetMainMenu | kNativeSetSinglePlayer | kNativeSetMultiplayer);
    EXPECT_EQ(vecta::getBuiltinCount(vecta::kBuiltinObject), before);
    // Every native of the table has a case below.
    std::set<std::string> tested;
    for (Case const& c : Cases())
        tested.insert(c.name);
    // Comparing whole sets works in both directions: it finds a native without a row and also a
    // row whose name is not in the table.
    EXPECT_EQ(tested, names);
}

// Checks the mask given to RegisterNatives with names that belong to some sets and not to others.
TEST_F(NativeTableTest, ASetRegistersOnlyItsOwnNatives)
{
    // The fixture has registered all four sets by now, so the map is emptied and its standard
    // entries are put back before a single set is added.
    vecta::clearStandardMethodMap();
    vecta::standardMethodMapInit();
    RegisterNatives(kNativeSetCommon);
    EXPECT_TRUE(vecta::get_builtin(vecta::kBuiltinObject, "NativePlaySound", nullptr));
    EXPECT_TRUE(vecta::get_builtin(vecta::kBuiltinObject, "NativeGetGyro", nullptr));
    EXPECT_FALSE(vecta::get_builtin(vecta::kBuiltinObject, "NativeGetListMissions", nullptr));
    EXPECT_FALSE(vecta::get_builtin(vecta::kBuiltinObject, "NativePlayOptionsMusic", nullptr));
    // A second registration adds to the first one. NativePlayOptionsMusic appears only now, while
    // NativeGetListMissions stays absent because neither of the two sets contains it.
    RegisterNatives(kNativeSetSinglePlayer);
    EXPECT_TRUE(vecta::get_builtin(vecta::kBuiltinObject, "NativePlayOptionsMusic", nullptr));
    EXPECT_FALSE(vecta::get_builtin(vecta::kBuiltinObject, "NativeGetListMissions", nullptr));
}

// Runs the whole table in one fixture, so state left by one row is seen by the next. The checks
// after the loop cover effects on the settings and the profile, which the services' log does not
// show.
TEST_F(NativeTableTest, ValidCallsFromAScriptReachTheGame)
{
    int const credits = settings->GetPlayerProfile()->GetTotalCredits();
    for (Case const& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Cleared for each row so that the comparison sees only what this call recorded.
        services.log.clear();
        std::string result = Result(CallScript(c.name, c.args));
        // "*": any defined answer; the family's own tests check the value.
        if (std::string(c.result) == "*")
            EXPECT_NE(result, "undefined");
        else
            EXPECT_EQ(result, c.result);
        // An exact comparison, so an additional or repeated request to the game fails just as a
        // missing one does.
        EXPECT_EQ(services.Joined(), c.effect);
    }
    // Set by the NativeSetDebug row, whose arguments are "ShowFps" and true.
    EXPECT_TRUE(settings->IsShowFPS());
    EXPECT_FALSE(settings->m_askForReview);
    EXPECT_TRUE(Saved());
    // The single-player purchases for 50 and 70 do not appear in the sum, because FakeServices
    // only records them and leaves the profile's credits alone.
    EXPECT_EQ(settings->GetPlayerProfile()->GetTotalCredits(), credits + 100 - 30); // funds added, a kill streak bought
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

// Scripts can walk an object's members in order, so the order is checked as well as the names.
// Only the natives in the map are called here, with the arguments from their rows in Cases.
TEST_F(NativeTableTest, ObjectResultsListTheirMembersInTheContractsOrder)
{
    std::map<std::string, std::string> const orders = {
        {"NativeGetRoomList", "IsMoreRoomAvailable,RoomIndex"},
        {"NativeGetRoomDetail", "hostName,mode,map,mapIndex,numPlayers,maxPlayers,aimAssist,militarySupport"},
        {"NativeGetMatchLobbyDetails", "Map,Mode,Goal,Time,AimAssist,MilitarySupport,ModeDescription"},
        {"NativeGetMatchLobbyPlayers", "PlayerIndex,FirstTeam,CanChangTeam,IsHost,CanJoin,MaxPlayer"},
        {"NativeGetCountDownValue", "Value,Percent"},
        {"NativeGetScoreBoard", "ScoreTeam1,ScoreTeam2,IsFinished,PlayerIndex,FirstTeam"},
        {"NativeSetMultiplayerHubInfos",
         "NbPlayers,NbMails,NbCreditsLocal,NbCreditsOnline,RankNumber,RankIcon,CountryIndex,PlayerName"},
        {"NativeFillPlayerInfo", "RankTitle,Rank,RankIcon,Exp,ExpPercent,XpToGo,IsFriend,IsInGame,Matches,Wins,Loses,"
                                 "Kills,Deaths,Country,KDRatio"},
        {"NativeGetPlayerStatistics", "RegisterDate,LastOnline,TimePlaying,Matches,Wins,Loses,Kills,Assists,Headshots,"
                                      "LifetimeXp,Deaths,KDRatio,WLRatio,RankTitle,NextRankTitle,XpToNextRank,"
                                      "RankNumber,RankIconIndex,Country"},
        {"NativeGetPlayerReport", "RankTitle,Rank,RankIcon,XpNeeded,XpPercent,MoneyReceived,MoneyTotal"},
    };
    for (Case const& c : Cases()) {
        auto expected = orders.find(c.name);
        if (expected == orders.end())
            continue;
        vecta::ASValue r = CallScript(c.name, c.args);
        ASSERT_TRUE(r.isObject()) << c.name;
        // castTo gives null when the object is of another class, so the assertion below protects
        // the member loop.
        auto* o = vecta::castTo<vecta::ASObject>(r.toObject());
        ASSERT_NE(o, nullptr) << c.name;
        std::string names;
        for (int i = 0; i < o->getMemberCount(); ++i)
            names += (i ? "," : "") + std::string(o->getMemberName(i).c_str());
        // The names are joined with commas into one string, which makes a missing, additional,
        // renamed or moved member fail in the same comparison.
        EXPECT_EQ(names, expected->second) << c.name;
    }
}

// Each refused call must answer undefined, log one error line and leave the game alone. The values
// read here at the start are compared after the loop, since changes to the settings would not
// appear in the services' log.
TEST_F(NativeTableTest, WrongCallsGetUndefinedALoggedLineAndDoNothing)
{
    bool const askBefore = settings->m_askForReview;
    int const credits = settings->GetPlayerProfile()->GetTotalCredits();
    for (Case const& c : Cases()) {
        // A copy, so that the automatic call can be appended without growing the shared row.
        std::vector<std::vector<Arg>> wrong = c.wrong;
        wrong.push_back(WithExtra(c.args));
        // The index appears in the trace, and the automatic call comes last. For NativePlaySound,
        // 0 is the call without arguments, 1 the one with the string "12" and 2 the one with 12
        // and "extra".
        for (std::size_t i = 0; i < wrong.size(); ++i) {
            SCOPED_TRACE(std::string(c.name) + " wrong call " + std::to_string(i));
            services.log.clear();
            // Earlier error lines have to go, or the count of exactly one below would fail from
            // the second call on.
            host.lines.clear();
            EXPECT_EQ(Result(CallScript(c.name, wrong[i])), "undefined");
            EXPECT_EQ(services.Joined(), "");
            // Asserted, because the next line reads element 0.
            ASSERT_EQ(errors().size(), 1u);
            EXPECT_NE(errors()[0].find(c.name), std::string::npos) << errors()[0];
        }
    }
    EXPECT_FALSE(settings->IsShowFPS());
    EXPECT_EQ(settings->m_askForReview, askBefore);
    EXPECT_EQ(settings->GetPlayerProfile()->GetTotalCredits(), credits);
    // No refused call may write the save file. This also relies on SetUp changing the profile and
    // settings without saving them.
    EXPECT_FALSE(Saved());
}

} // namespace

namespace {

// Runs the natives with no services installed by the test. Apart from the first and last calls no
// result is compared; the point is that each call comes back when the parts of the game behind it
// are absent.
TEST_F(NativeTableTest, WithoutInstalledServicesTheGameAnswersAndMissingPartsDoNothing)
{
    SetNativeServices(nullptr);
    CallScript("NativeSetDebug", {S("GodMode"), B(true)});
    // The change arrives in the fixture's own settings object although FakeServices, which
    // normally hands it out, is no longer installed.
    EXPECT_TRUE(settings->m_godMode);
    EXPECT_TRUE(Saved());
    // No menus, front end, level or strings in this test: every native still returns.
    std::size_t count = 0;
    NativeEntry const* table = GetNativeTable(count);
    // The outer loop follows the table, so here the natives run in table order and not in the
    // order of Cases. Each one uses the arguments of its row.
    for (std::size_t i = 0; i < count; ++i) {
        for (Case const& c : Cases()) {
            if (c.name == std::string(table[i].name))
                CallScript(c.name, c.args);
        }
    }
    // FakeServices still holds "Hello" for text 7, so an empty answer shows that it was not asked.
    // Result would give "undefined" for a missing value, so this is a real empty string.
    EXPECT_EQ(Result(CallScript("NativeGetString", {N(7)})), "");
}

} // namespace
