#pragma once
// Quality and feature switches of the device, read by the subsystems named beside them. This
// platform always gets the values of a device of generation 2.5.
#include <cstdint>

struct DeviceProfile {
    bool postEffects = true;
    int32_t postEffectTargetCount = 2;
    int32_t postEffectTargetFormat = 14;
    bool postEffectDepthTarget = false;
    bool sharedDecimatedTargets = true;
    bool defaultPostEffect = false;
    bool motionBlur = true;
    bool sprintEffect = true;
    bool lowHealthEffect = false;
    bool overlayDepthOfField = false;
    bool menuPostEffects = true;
    bool weatherBoxes = true;
    bool shadows = true;
    bool waterA = false;
    bool waterB = true;
    bool waterC = true;
    bool curtains = true;
    bool dynamicRooms = false;
    bool smallTextureSubstitutes = true;
    bool keepAllEventSounds = true;
    bool footstepSounds = true;
    bool surfaceMaterials = true;
    bool highEndEffects = true;
    bool debugPortals = false;  // the portal walk outlines every portal it passes
    bool highDetail = false;  // devices of generation 3 and up: models load their full-detail files
    bool manualBatching = true;  // cleared at the end of the device set-up
    float weaponTraceScale = 1.0f;
    float campaignCameraValue = 8.0f;
    float multiplayerCameraValue = 8.0f;
    float maxAnisotropy = 4.0f;
    bool materialVariant = false;
    int32_t minFilter = 5;
    int32_t postEffectQuality = 1;
    bool sound3DOption = true;
    bool menuSoundOption = true;  // cleared at the end of the device set-up
};
