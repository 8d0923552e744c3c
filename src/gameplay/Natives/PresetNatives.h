#pragma once
// Natives of the armory presets and of the kill signature: the current preset, the preset
// slots and their contents, the kill-signature choices with their state, the player's choices
// and the whole signature as the death screen shows it.
#include "vecta/script/object/ASFunction.h"

void NativeGetCurrentArmoryPreset(vecta::FunctionCall const& call);
void NativeSetPreset(vecta::FunctionCall const& call);
void NativeGetPresetList(vecta::FunctionCall const& call);
void NativeGetPreset(vecta::FunctionCall const& call);
void NativeGetKillSignatureStrings(vecta::FunctionCall const& call);
void NativeGetKillSignatureBackgrounds(vecta::FunctionCall const& call);
void NativeGetKillSignaturePicture(vecta::FunctionCall const& call);
void NativeGetKillSignatureSounds(vecta::FunctionCall const& call);
void NativeSetKillSignatureString(vecta::FunctionCall const& call);
void NativeSetKillSignatureBackground(vecta::FunctionCall const& call);
void NativeSetKillSignaturePicture(vecta::FunctionCall const& call);
void NativeSetKillSignatureSound(vecta::FunctionCall const& call);
void NativeSetOverallKillSignature(vecta::FunctionCall const& call);
void NativeGetUnlockEarned(vecta::FunctionCall const& call);
