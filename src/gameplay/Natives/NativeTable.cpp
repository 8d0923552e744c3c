#include "Natives/NativeTable.h"

#include "Natives/ArmoryNatives.h"
#include "Natives/MissionNatives.h"
#include "Natives/OptionNatives.h"
#include "Natives/PlayerInfoNatives.h"
#include "Natives/PresetNatives.h"
#include "Natives/StoreNativesMP.h"
#include "Natives/StoreNativesSP.h"

namespace {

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
};

} // namespace

NativeEntry const* GetNativeTable(std::size_t& count)
{
    count = sizeof(kNatives) / sizeof(kNatives[0]);
    return kNatives;
}

void RegisterNatives(unsigned sets)
{
    for (NativeEntry const& e : kNatives) {
        if (e.sets & sets)
            vecta::registerNativeFunction(e.name, e.fn);
    }
}
