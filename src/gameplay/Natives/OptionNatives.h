#pragma once
// Natives of the options and music screens, texts, screen and device answers, post effects and
// the developer switches that a debug screen reads and sets by name.
#include <string>

#include "vecta/script/object/ASFunction.h"

void NativePlaySound(vecta::FunctionCall const& call);
void NativeStopSound(vecta::FunctionCall const& call);
void NativePlayOptionsSFX(vecta::FunctionCall const& call);
void NativePlayOptionsMusic(vecta::FunctionCall const& call);
void NativePlaySong(vecta::FunctionCall const& call);
void NativePauseSong(vecta::FunctionCall const& call);
void NativeGoToNextPlayList(vecta::FunctionCall const& call);
void NativeGoToPreviousPlayList(vecta::FunctionCall const& call);
void NativeGoToNextSong(vecta::FunctionCall const& call);
void NativeGoToPreviousSong(vecta::FunctionCall const& call);
void NativeExitApp(vecta::FunctionCall const& call);
void NativeGetString(vecta::FunctionCall const& call);
void NativeGetVersionText(vecta::FunctionCall const& call);
void NativeGetWidth(vecta::FunctionCall const& call);
void NativeGetHeight(vecta::FunctionCall const& call);
void NativeGetViewPort(vecta::FunctionCall const& call);
void NativeIsXperiaPlay(vecta::FunctionCall const& call);
void NativeSwapButtons(vecta::FunctionCall const& call);
void NativeIsHTCDevice(vecta::FunctionCall const& call);
void NativeIsKorean(vecta::FunctionCall const& call);
void NativeIsAndroid(vecta::FunctionCall const& call);
void NativeShouldShowAskReview(vecta::FunctionCall const& call);
void NativeIsMPEnable(vecta::FunctionCall const& call);
void NativeGetGyro(vecta::FunctionCall const& call);
void NativeTestWiFi(vecta::FunctionCall const& call);
void NativeCursor(vecta::FunctionCall const& call);
void NativeReleaseUnusedTexture(vecta::FunctionCall const& call);
void NativeNoMoreAskingForReview(vecta::FunctionCall const& call);
void NativeUpdateAvailable(vecta::FunctionCall const& call);
void NativeAppStoreUpdate(vecta::FunctionCall const& call);
void NativeSetPostEffectActive(vecta::FunctionCall const& call);
void NativeSetInfraEffectInverted(vecta::FunctionCall const& call);
void NativeCloseHints(vecta::FunctionCall const& call);
void NativeIsActiveDebug(vecta::FunctionCall const& call);
void NativeSetDebug(vecta::FunctionCall const& call);

// "%v" becomes the version, a "%r" marker goes with the characters on each side of it.
std::string ResolveVersionText(char const* text);
// An angle difference brought into about -pi..pi by one correction.
float WrapGyroAngle(float difference);
