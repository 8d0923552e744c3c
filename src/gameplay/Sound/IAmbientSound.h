#pragma once
// What the sound manager reads of a registered ambient sound (the level's ambient sound objects
// implement it): the sound, where it is, its rings and replay delays, and its priority.
#include "lumora/core/vector3d.h"

class IAmbientSound {
public:
    virtual int GetAmbientSoundId() const = 0;
    // World units.
    virtual lumora::core::vector3d<float> GetAmbientPosition() const = 0;
    // Squared, in sound units (a hundredth of a world unit).
    virtual float GetFullVolumeRadiusSq() const = 0;
    virtual float GetListenRadiusMaxSq() const = 0;
    // Milliseconds; -1 in either means the sound loops.
    virtual int GetReplayDelayMin() const = 0;
    virtual int GetReplayDelayMax() const = 0;
    // The ambient list is kept in ascending order of it.
    virtual int GetAmbientPriority() const = 0;

protected:
    ~IAmbientSound() = default;
};
