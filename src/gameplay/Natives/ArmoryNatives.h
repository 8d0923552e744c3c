#pragma once
// Natives of the armory screen: the item lists of each family with their state, price and the
// rank that unlocks them, one item's texts, the attachment slots and counts, the changes to a
// preset, and whether the match allows kill streaks.
#include "vecta/script/object/ASFunction.h"

void NativeGetArmoryItemListWeapon(vecta::FunctionCall const& call);
void NativeGetArmoryItemListPerk(vecta::FunctionCall const& call);
void NativeGetArmoryItemListGrenade(vecta::FunctionCall const& call);
void NativeGetArmoryItemListAttachment(vecta::FunctionCall const& call);
void NativeGetArmoryItemListAttachmentCurrent(vecta::FunctionCall const& call);
void NativeAvailableAttachmentsCountForWeapon(vecta::FunctionCall const& call);
void NativeGetAttachmentSlots(vecta::FunctionCall const& call);
void NativeGetArmoryWeaponDetail(vecta::FunctionCall const& call);
void NativeGetArmoryPerkDetail(vecta::FunctionCall const& call);
void NativeGetArmoryGrenadeDetail(vecta::FunctionCall const& call);
void NativeGetArmoryAttachmentDetail(vecta::FunctionCall const& call);
void NativeEquipPrimaryWeapon(vecta::FunctionCall const& call);
void NativeEquipSecondaryWeapon(vecta::FunctionCall const& call);
void NativeEquipAttachment(vecta::FunctionCall const& call);
void NativeEquipPerk(vecta::FunctionCall const& call);
void NativeEquipGrenade(vecta::FunctionCall const& call);
void NativeIsMilitarySupportAllowed(vecta::FunctionCall const& call);
void NativeHideArmory(vecta::FunctionCall const& call);
void NativeArmoryIsHiding(vecta::FunctionCall const& call);
