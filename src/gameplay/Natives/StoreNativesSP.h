#pragma once
// Natives of the single-player store in the pause menu: six consumables and six weapon
// upgrades paid with the local profile's credits, and (main menu) credits added offline.
#include "vecta/script/object/ASFunction.h"

void NativeGetItemsSP(vecta::FunctionCall const& call);
void NativeGetUpgradesSP(vecta::FunctionCall const& call);
void NativeBuyItemSP(vecta::FunctionCall const& call);
void NativeBuyUpgradeSP(vecta::FunctionCall const& call);
void NativeAddFunds(vecta::FunctionCall const& call);
