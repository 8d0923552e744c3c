#pragma once
// Natives of the multiplayer store: a purchase described before it is confirmed, the purchase
// itself, the kill streaks that can be bought in a match, the way to the online login for more
// credits, and the in-app purchase natives this platform does not serve.
#include "vecta/script/object/ASFunction.h"

void NativeConfirmPurchase(vecta::FunctionCall const& call);
void NativeBuyItem(vecta::FunctionCall const& call);
void NativeGetKillStreakPrices(vecta::FunctionCall const& call);
void NativeAddFundsOnline(vecta::FunctionCall const& call);
void NativeCancelAddFundsOnline(vecta::FunctionCall const& call);
void NativeGetListInAppPurchase(vecta::FunctionCall const& call);
void NativeInAppPurchaseBuyItem(vecta::FunctionCall const& call);
void NativeInAppPurchaseGetTransactionStatus(vecta::FunctionCall const& call);

// The store category a movie's word names; 0 for any other word.
int StoreCategoryOfWord(char const* word);
