#pragma once
// The values of a particle-cloud emitter, as the scene database's construction reads them from
// an emitter record. The particle node writes them into its system's named parameters.
#include <cstdint>
#include <string>

namespace lumora::ps {

struct SEmitterDesc {
    enum E_DIRECTION_KIND : std::int32_t { EDK_NONE = 0, EDK_GIVEN = 1, EDK_VARIATION_ONLY = 2 };

    std::string Id;
    // 0 box, 1 sphere, 2 cylinder.
    std::int32_t EmitterType = 0;
    // Radius or length; width (box) or height (cylinder); height (box).
    float Shape[3] = {2.0f, 2.0f, 2.0f};
    std::int32_t MaxParticles = 1;
    float BirthRate = 1.0f;
    float Life = 0.0f;
    float LifeVariation = 0.0f;
    float TargetSize = 1.0f;
    float SizeVariation = 0.0f;
    float SizeGrowthTime = 0.0f;
    float SizeFadeTime = 0.0f;
    float Speed = 0.0f;
    float SpeedVariation = 0.0f;
    std::int32_t DirectionKind = EDK_NONE;
    // Direction x, y, z and its variation.
    float Direction[4] = {};
    float AnimOffset = 0.0f;
    float AnimOffsetVariation = 0.0f;
    std::int32_t DiffuseColorAnimKeyMappingType = 0;
    float DiffuseColorAnimLength = 0.0f;
    float DiffuseColorAnimLengthVariation = 0.0f;
    float DiffuseColorAnimScaleMultiplier = 0.0f;
    float DiffuseColorAnimScaleMultiplierVariation = 0.0f;
    float SpinTime = 0.0f;
    float SpinVariation = 0.0f;
    float SpinPhase = 0.0f;
    float SpinPhaseVariation = 0.0f;
    std::int32_t SpinAxisType = 0;
    // Spin axis x, y, z and its variation.
    float SpinAxis[4] = {};
};

} // namespace lumora::ps
