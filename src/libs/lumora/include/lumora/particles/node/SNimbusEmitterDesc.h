#pragma once
// The values of a Nimbus emitter, as the scene database's construction reads them from a
// Nimbus emitter record. The Nimbus node writes them into its system's named parameters; each
// over-life scale is written as a constant only when its flag is clear.
#include <cstdint>
#include <string>

namespace lumora::ps {

struct SNimbusEmitterDesc {
    std::string Id;
    std::int32_t EmitterType = 0;
    float Shape[3] = {2.0f, 2.0f, 2.0f};
    float BirthRate = 1.0f;
    float BirthRateVariation = 0.0f;
    std::int32_t MaxParticles = 1;
    std::int32_t MaxParticlesVariation = 0;
    float Life = 0.0f;
    float LifeVariation = 0.0f;
    // Mesh particles: the up vector and whether to align to, and keep aligned to, the motion.
    float UpVector[3] = {0.0f, 1.0f, 0.0f};
    std::uint8_t AlignUpToVelocity = 0;
    std::uint8_t KeepAlignUpToVelocity = 0;
    float TargetSize[3] = {1.0f, 1.0f, 1.0f};
    float SizeVariation[3] = {};
    float SizeScale[3] = {1.0f, 1.0f, 1.0f};
    std::uint8_t SizeVariationUniform = 0;
    std::uint8_t SizeScaleOverLife = 0;
    float Speed = 0.0f;
    float SpeedVariation = 0.0f;
    float SpeedScale = 1.0f;
    std::uint8_t SpeedScaleOverLife = 0;
    float Direction[3] = {};
    float DirectionVariation[3] = {};
    std::uint8_t StartAngleType = 0;
    std::uint8_t SpinKeepAlignedToMotion = 0;
    float SpinPhase = 0.0f;
    float SpinPhaseVariation = 0.0f;
    float SpinTime = 0.0f;
    float SpinVariation = 0.0f;
    float SpinScale = 1.0f;
    std::uint8_t SpinScaleOverLife = 0;
    std::uint8_t SpinAxisInLocalSpace = 0;
    float SpinAxis[3] = {};
    float SpinAxisVariation[3] = {};
    float SpinPivotPoint[3] = {};
    std::uint8_t FlipU = 0;
    std::uint8_t FlipV = 0;
    std::uint8_t FlipRandom = 0;
    float MotionRandom = 0.0f;
    float MotionRandomVariation = 0.0f;
    float MotionRandomScale = 0.0f;
    float MotionRandomChangeTime = 0.0f;
    float MotionRandomRandomness = 0.0f;
    std::uint8_t MotionRandomScaleOverLife = 0;
    std::uint8_t MotionRandomChangeTimeOverLife = 0;
    std::uint8_t MotionRandomRandomnessOverLife = 0;
    std::uint8_t TextureSubDiviseH = 1;
    std::uint8_t TextureSubDiviseV = 1;
    std::uint8_t TextureSubDiviseRandomPick = 0;
    float AnimOffset = 0.0f;
    float AnimOffsetVariation = 0.0f;
    std::int32_t DiffuseColorAnimKeyMappingType = 1;
    float DiffuseColorAnimLength = 0.0f;
    float DiffuseColorAnimLengthVariation = 0.0f;
    float DiffuseColorAnimScaleMultiplier = 1.0f;
    float DiffuseColorAnimScaleMultiplierVariation = 0.0f;
    std::int32_t TextureTranformAnimKeyMappingType = 1;
    float TextureTranformAnimLength = 0.0f;
    float TextureTranformAnimLengthVariation = 0.0f;
    float TextureTransformAnimScaleMultiplier = 1.0f;
    float TextureTransformAnimScaleMultiplierVariation = 0.0f;
};

} // namespace lumora::ps
