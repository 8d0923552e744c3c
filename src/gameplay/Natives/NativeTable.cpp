/*
 * Pairs the names that movies call with the C++ functions behind them, and enters chosen rows in
 * the Flash player's native table. Each row carries a mask of NativeSet bits, and RegisterNatives
 * registers the rows whose mask shares a bit with the one it is given. GetNativeTable hands the
 * same rows out for reading and registers nothing. The functions come from the headers included
 * here, so a native needs both a declaration there and a row here before RegisterNatives can reach
 * it. The table is constant and neither function keeps state of its own.
 */
#include "Natives/NativeTable.h"

#include "Natives/ArmoryNatives.h"
#include "Natives/CareerNatives.h"
#include "Natives/FriendNatives.h"
#include "Natives/MatchLobbyNatives.h"
#include "Natives/MissionNatives.h"
#include "Natives/OptionNatives.h"
#include "Natives/PlayerInfoNatives.h"
#include "Natives/PresetNatives.h"
#include "Natives/RoomNatives.h"
#include "Natives/ScoreboardNatives.h"
#include "Natives/StoreNativesMP.h"
#include "Natives/StoreNativesSP.h"

namespace {

// A row is the name the script uses, the function to run and the sets that bring it in. The name
// is plain text, so the compiler checks the function but not the spelling: a renamed function must
// keep its old string as long as a movie still calls it. The masks combine bits: NativeGetGyro has
// 1 | 2 = 3, NativeAddFundsOnline 2 | 8 = 10 and NativePlayOptionsSFX 2 | 4 | 8 = 14. A row with
// mask 0 would compile but never be registered. No name occurs twice, so the order of rows does
// not matter.
NativeEntry const kNatives[] = {
    {"NativePlaySound", NativePlaySound, kNativeSetCommon},
    {"NativeStopSound", NativeStopSound, kNativeSetCommon},
    {"NativePlaySong", NativePlaySong, kNativeSetCommon},
    {"NativePauseSong", NativePauseSong, kNativeSetCommon},
    {"NativeGoToNextPlayList", NativeGoToNextPlayList, kNativeSetCommon},
    {"NativeGoToPreviousPlayList", NativeGoToPreviousPlayList, kNativeSetCommon},
    {"NativeGoToNextSong", NativeGoToNextSong, kNativeSetCommon},
    {"NativeGoToPreviousSong", NativeGoToPreviousSong, kNativeSetCommon},
    {"NativeGetString", NativeGetString, kNativeSetCommon},
    {"NativeGetGyro", NativeGetGyro, kNativeSetCommon | kNativeSetMainMenu},
    {"NativeSetDebug", NativeSetDebug, kNativeSetCommon},
    {"NativeIsActiveDebug", NativeIsActiveDebug, kNativeSetCommon},
    {"NativeReleaseUnusedTexture", NativeReleaseUnusedTexture, kNativeSetCommon | kNativeSetMainMenu},
    {"NativeGetViewPort", NativeGetViewPort, kNativeSetCommon},
    {"NativeCloseHints", NativeCloseHints, kNativeSetCommon},
    {"NativeTestWiFi", NativeTestWiFi, kNativeSetCommon},
    {"NativeShouldShowAskReview", NativeShouldShowAskReview, kNativeSetCommon},
    {"NativeIsKorean", NativeIsKorean, kNativeSetCommon},
    {"NativeNoMoreAskingForReview", NativeNoMoreAskingForReview, kNativeSetCommon},
    {"NativeCursor", NativeCursor, kNativeSetCommon},
    {"NativeIsXperiaPlay", NativeIsXperiaPlay, kNativeSetCommon},
    {"NativeSwapButtons", NativeSwapButtons, kNativeSetCommon},
    {"NativeGetWidth", NativeGetWidth, kNativeSetCommon},
    {"NativeGetHeight", NativeGetHeight, kNativeSetCommon},
    {"NativeIsHTCDevice", NativeIsHTCDevice, kNativeSetCommon},
    {"NativeUpdateAvailable", NativeUpdateAvailable, kNativeSetMainMenu},
    {"NativeAppStoreUpdate", NativeAppStoreUpdate, kNativeSetMainMenu},
    {"NativeIsMPEnable", NativeIsMPEnable, kNativeSetMainMenu},
    {"NativeSetPostEffectActive", NativeSetPostEffectActive, kNativeSetMainMenu},
    {"NativeSetInfraEffectInverted", NativeSetInfraEffectInverted, kNativeSetMainMenu},
    {"NativePlayOptionsSFX", NativePlayOptionsSFX, kNativeSetMainMenu | kNativeSetSinglePlayer | kNativeSetMultiplayer},
    {"NativePlayOptionsMusic", NativePlayOptionsMusic, kNativeSetSinglePlayer | kNativeSetMultiplayer},
    {"NativeIsAndroid", NativeIsAndroid, kNativeSetMainMenu},
    {"NativeExitApp", NativeExitApp, kNativeSetMainMenu},
    {"NativeGetVersionText", NativeGetVersionText, kNativeSetMainMenu},
    {"NativeGetListMissions", NativeGetListMissions, kNativeSetMainMenu},
    {"NativeLoadLevel", NativeLoadLevel, kNativeSetMainMenu},
    {"NativeGoToMultiplayer", NativeGoToMultiplayer, kNativeSetMainMenu},
    {"NativeBuyItemSP", NativeBuyItemSP, kNativeSetSinglePlayer},
    {"NativeGetItemsSP", NativeGetItemsSP, kNativeSetSinglePlayer},
    {"NativeBuyUpgradeSP", NativeBuyUpgradeSP, kNativeSetSinglePlayer},
    {"NativeGetUpgradesSP", NativeGetUpgradesSP, kNativeSetSinglePlayer},
    {"NativeAddFunds", NativeAddFunds, kNativeSetMainMenu},
    {"NativeGetPreset", NativeGetPreset, kNativeSetMultiplayer},
    {"NativeGetArmoryItemListWeapon", NativeGetArmoryItemListWeapon, kNativeSetMultiplayer},
    {"NativeGetArmoryItemListPerk", NativeGetArmoryItemListPerk, kNativeSetMultiplayer},
    {"NativeGetArmoryItemListGrenade", NativeGetArmoryItemListGrenade, kNativeSetMultiplayer},
    {"NativeGetArmoryItemListAttachment", NativeGetArmoryItemListAttachment, kNativeSetMultiplayer},
    {"NativeGetArmoryItemListAttachmentCurrent", NativeGetArmoryItemListAttachmentCurrent, kNativeSetMultiplayer},
    {"NativeAvailableAttachmentsCountForWeapon", NativeAvailableAttachmentsCountForWeapon, kNativeSetMultiplayer},
    {"NativeGetAttachmentSlots", NativeGetAttachmentSlots, kNativeSetMultiplayer},
    {"NativeGetArmoryWeaponDetail", NativeGetArmoryWeaponDetail, kNativeSetMultiplayer},
    {"NativeGetArmoryPerkDetail", NativeGetArmoryPerkDetail, kNativeSetMultiplayer},
    {"NativeGetArmoryGrenadeDetail", NativeGetArmoryGrenadeDetail, kNativeSetMultiplayer},
    {"NativeGetArmoryAttachmentDetail", NativeGetArmoryAttachmentDetail, kNativeSetMultiplayer},
    {"NativeEquipPrimaryWeapon", NativeEquipPrimaryWeapon, kNativeSetMultiplayer},
    {"NativeEquipSecondaryWeapon", NativeEquipSecondaryWeapon, kNativeSetMultiplayer},
    {"NativeEquipAttachment", NativeEquipAttachment, kNativeSetMultiplayer},
    {"NativeEquipPerk", NativeEquipPerk, kNativeSetMultiplayer},
    {"NativeEquipGrenade", NativeEquipGrenade, kNativeSetMultiplayer},
    {"NativeIsMilitarySupportAllowed", NativeIsMilitarySupportAllowed, kNativeSetMultiplayer},
    {"NativeHideArmory", NativeHideArmory, kNativeSetMultiplayer},
    {"NativeArmoryIsHiding", NativeArmoryIsHiding, kNativeSetMultiplayer},
    {"NativeSetPreset", NativeSetPreset, kNativeSetMultiplayer},
    {"NativeGetPresetList", NativeGetPresetList, kNativeSetMultiplayer},
    {"NativeGetCurrentArmoryPreset", NativeGetCurrentArmoryPreset, kNativeSetMultiplayer},
    {"NativeGetKillSignaturePicture", NativeGetKillSignaturePicture, kNativeSetMultiplayer},
    {"NativeGetKillSignatureBackgrounds", NativeGetKillSignatureBackgrounds, kNativeSetMultiplayer},
    {"NativeGetKillSignatureSounds", NativeGetKillSignatureSounds, kNativeSetMultiplayer},
    {"NativeGetKillSignatureStrings", NativeGetKillSignatureStrings, kNativeSetMultiplayer},
    {"NativeSetKillSignaturePicture", NativeSetKillSignaturePicture, kNativeSetMultiplayer},
    {"NativeSetKillSignatureBackground", NativeSetKillSignatureBackground, kNativeSetMultiplayer},
    {"NativeSetKillSignatureSound", NativeSetKillSignatureSound, kNativeSetMultiplayer},
    {"NativeSetKillSignatureString", NativeSetKillSignatureString, kNativeSetMultiplayer},
    {"NativeSetOverallKillSignature", NativeSetOverallKillSignature, kNativeSetMultiplayer},
    {"NativeAddFundsOnline", NativeAddFundsOnline, kNativeSetMainMenu | kNativeSetMultiplayer},
    {"NativeCancelAddFundsOnline", NativeCancelAddFundsOnline, kNativeSetMainMenu | kNativeSetMultiplayer},
    {"NativeBuyItem", NativeBuyItem, kNativeSetMultiplayer},
    {"NativeConfirmPurchase", NativeConfirmPurchase, kNativeSetMultiplayer},
    {"NativeGetKillStreakPrices", NativeGetKillStreakPrices, kNativeSetMultiplayer},
    {"NativeGetListInAppPurchase", NativeGetListInAppPurchase, kNativeSetMainMenu | kNativeSetSinglePlayer | kNativeSetMultiplayer},
    {"NativeInAppPurchaseBuyItem", NativeInAppPurchaseBuyItem, kNativeSetMainMenu | kNativeSetSinglePlayer | kNativeSetMultiplayer},
    {"NativeInAppPurchaseGetTransactionStatus", NativeInAppPurchaseGetTransactionStatus, kNativeSetMainMenu | kNativeSetSinglePlayer | kNativeSetMultiplayer},
    {"NativeFillPlayerInfo", NativeFillPlayerInfo, kNativeSetMultiplayer},
    {"NativeGetPlayerReport", NativeGetPlayerReport, kNativeSetMultiplayer},
    {"NativeGetPlayerStatistics", NativeGetPlayerStatistics, kNativeSetMultiplayer},
    {"NativeShouldAutoLogin", NativeShouldAutoLogin, kNativeSetMultiplayer},
    {"NativeGetUnlockEarned", NativeGetUnlockEarned, kNativeSetMultiplayer},
    {"NativeGetRoomList", NativeGetRoomList, kNativeSetMultiplayer},
    {"NativeGetRoomDetail", NativeGetRoomDetail, kNativeSetMultiplayer},
    {"NativeGetMoreRooms", NativeGetMoreRooms, kNativeSetMultiplayer},
    {"NativeJoinRoom", NativeJoinRoom, kNativeSetMultiplayer},
    {"NativeJoinRoomByName", NativeJoinRoomByName, kNativeSetMultiplayer},
    {"NativeStopRefreshingRoomOnline", NativeStopRefreshingRoomOnline, kNativeSetMultiplayer},
    {"NativeGetMatchLobbyDetails", NativeGetMatchLobbyDetails, kNativeSetMultiplayer},
    {"NativeGetMatchLobbyPlayers", NativeGetMatchLobbyPlayers, kNativeSetMultiplayer},
    {"NativeSetReadyState", NativeSetReadyState, kNativeSetMultiplayer},
    {"NativeSetMsgAvailable", NativeSetMsgAvailable, kNativeSetMultiplayer},
    {"NativeGetCountDownValue", NativeGetCountDownValue, kNativeSetMultiplayer},
    {"NativeChangeTeam", NativeChangeTeam, kNativeSetMultiplayer},
    {"NativeStartNow", NativeStartNow, kNativeSetMultiplayer},
    {"NativeCanHostStartNewMatch", NativeCanHostStartNewMatch, kNativeSetMultiplayer},
    {"NativeGoToMainMenu", NativeGoToMainMenu, kNativeSetMultiplayer},
    {"NativeGetScoreBoard", NativeGetScoreBoard, kNativeSetMultiplayer},
    {"NativeSetMultiplayerHubInfos", NativeSetMultiplayerHubInfos, kNativeSetMainMenu | kNativeSetSinglePlayer | kNativeSetMultiplayer},
    {"NativeGetPlayerInfo", NativeGetPlayerInfo, kNativeSetMultiplayer},
    {"NativeCancelGetPlayerInfo", NativeCancelGetPlayerInfo, kNativeSetMultiplayer},
    {"NativeAcceptVeteran", NativeAcceptVeteran, kNativeSetMultiplayer},
    {"NativeIsVeteranAvailable", NativeIsVeteranAvailable, kNativeSetMultiplayer},
    {"NativeGetFriendsList", NativeGetFriendsList, kNativeSetMultiplayer},
    {"DownloadAvatarsForFriends", DownloadAvatarsForFriends, kNativeSetMultiplayer},
    {"NativeAddFriend", NativeAddFriend, kNativeSetMultiplayer},
    {"NativeInviteFriend", NativeInviteFriend, kNativeSetMultiplayer},
    {"NativeJoinFriend", NativeJoinFriend, kNativeSetMultiplayer},
    {"NativeGetFriendIsJoinable", NativeGetFriendIsJoinable, kNativeSetMultiplayer},
    {"NativeGetFriendRank", NativeGetFriendRank, kNativeSetMultiplayer},
    {"NativeGetMatchHistoryHeaders", NativeGetMatchHistoryHeaders, kNativeSetMultiplayer},
    {"NativeGetMatchHistoryDetails", NativeGetMatchHistoryDetails, kNativeSetMultiplayer},
    {"NativeFillMatchHistoryHeaders", NativeFillMatchHistoryHeaders, kNativeSetMultiplayer},
    {"NativeGetChallenges", NativeGetChallenges, kNativeSetMultiplayer},
    {"NativeFillChallenges", NativeFillChallenges, kNativeSetMultiplayer},
    {"NativeGetChallengeDetail", NativeGetChallengeDetail, kNativeSetMultiplayer},
    {"NativeRequestLeaderboard", NativeRequestLeaderboard, kNativeSetMultiplayer},
    {"NativeFillLeaderboard", NativeFillLeaderboard, kNativeSetMultiplayer},
};

} // namespace

// Gives code outside this file a view of the table, which the unnamed namespace otherwise keeps to
// itself. The count comes back through the reference, and whatever the caller had in it is
// overwritten. There is no closing row with a null name, so a reader must stop at count. The rows
// are those of all four sets together; a caller that wants one set has to test the sets field
// itself, as RegisterNatives does.
NativeEntry const* GetNativeTable(std::size_t& count)
{
    // Total bytes divided by the bytes of one row gives the number of rows, so adding or removing
    // a row needs no change here. If a row took 24 bytes, three rows would give 72 / 24 = 3. This
    // holds because kNatives is still an array at this point; the same sum on the returned pointer
    // would divide the size of a pointer instead.
    count = sizeof(kNatives) / sizeof(kNatives[0]);
    // The array turns into a pointer to its first row. It has static storage, so the pointer stays
    // good for the whole run and the caller must not free it; the const keeps callers from
    // changing a row that RegisterNatives may read later.
    return kNatives;
}

// Works by one pass over the whole table, and the sets are taken exactly as given: the common set
// is not implied. RegisterNatives(kNativeSetMainMenu) leaves out NativePlaySound, so a caller that
// needs both passes kNativeSetCommon | kNativeSetMainMenu or calls twice. Calls add up, since
// nothing here takes a native out again, and a mask of 0 registers nothing.
void RegisterNatives(unsigned sets)
{
    // The row is taken by reference, so no entry is copied, and the loop knows the array's length
    // without GetNativeTable's count. A row is visited once per call, which is why a native in
    // several requested sets is still registered a single time by that call.
    for (NativeEntry const& e : kNatives) {
        // One shared bit is enough; the row need not belong to all the sets asked for. With sets =
        // 2, NativePlayOptionsSFX passes as 14 & 2 = 2, while NativePlayOptionsMusic, with 4 | 8 =
        // 12, fails as 12 & 2 = 0. Comparing with == instead would lose rows that belong to more
        // than one set.
        if (e.sets & sets)
            vecta::registerNativeFunction(e.name, e.fn);
    }
}
