#pragma once
// Light, camera, coronas, particle emitter and force records of a scene database.
#include "lumora/collada/file/Ref.h"

#include <cstddef>
#include <cstdint>

namespace lumora::collada {

using res::Ref;
using res::String;

struct SLight {
    enum E_TYPE : std::uint32_t { ELT_AMBIENT = 0, ELT_POINT, ELT_SPOT, ELT_DIRECTIONAL };

    String Id;
    std::uint32_t Unused4;
    std::uint32_t Type;
    std::uint8_t Color[4]; // red, green, blue, alpha
    float Intensity;
    std::uint32_t Unused20[6];
    // Point and spot: constant, linear, quadratic attenuation; spot adds inner and outer cone
    // angles and falloff.
    Ref<float> Parameters;
};
static_assert(sizeof(SLight) == 48 && offsetof(SLight, Color) == 12 &&
              offsetof(SLight, Parameters) == 44);

struct SCamera {
    String Id;
    std::int32_t Projection; // 0 perspective, otherwise orthographic
    float FieldOfView;       // perspective: vertical, radians; orthographic: magnification
    float AspectRatio;
    float Near;
    float Far;
    float Up[3];
    float Direction[3];
    std::uint32_t Unused48;
};
static_assert(sizeof(SCamera) == 52 && offsetof(SCamera, Near) == 16 && offsetof(SCamera, Up) == 24);

struct SCoronas {
    String Id;
    String Name;
    float Width;
    float Height;
    float RotationPerDistance;
    float BaseRotation;
    std::uint32_t Unused24[3];
};
static_assert(sizeof(SCoronas) == 36);

struct SEmitterSpriteData {
    std::int32_t SpriteType;
    std::uint32_t Flags; // bit 1 axis A given, bit 2 axis B given
    std::int32_t OrientationMode;
    float AxisA[3];
    float AxisB[3];
};
static_assert(sizeof(SEmitterSpriteData) == 36 && offsetof(SEmitterSpriteData, AxisB) == 24);

// Mesh particles: the node they take their geometry from. The node's first instance is in
// CResFile's side table after loading.
struct SEmitterMeshData {
    String NodeUrl;
    std::uint32_t RuntimeNodeInstance;
};

struct SEmitter {
    enum E_RENDER_KIND : std::int32_t { ERK_SPRITES = 0, ERK_MESH = 2 };

    String Id;
    std::uint8_t Particle4[76];
    std::int32_t RenderKind;
    Ref<std::uint8_t> RenderData; // SEmitterSpriteData or SEmitterMeshData
    std::uint8_t Particle88[56];
};
static_assert(sizeof(SEmitter) == 144 && offsetof(SEmitter, RenderKind) == 80);

struct SNimbusMeshData {
    String NodeUrl;
    std::uint32_t Unused4[13];
    std::uint32_t RuntimeNodeInstance;
};
static_assert(offsetof(SNimbusMeshData, RuntimeNodeInstance) == 56);

struct SNimbusSpriteData {
    std::int8_t Enabled;
    std::int8_t Mode;
    std::uint8_t LocalSpace;
    std::uint8_t HasAxisA;
    std::uint8_t HasAxisB;
    std::uint8_t Unused5[3];
    float AxisA[3];
    float AxisB[3];
};
static_assert(sizeof(SNimbusSpriteData) == 32);

struct SNimbusEmitter {
    enum E_FLAGS : std::uint8_t { ENF_MESH = 1, ENF_NODE_TRANSFORM = 2 };

    String Id;
    std::uint8_t Particle4[36];
    std::uint8_t Flags;
    std::uint8_t Unused41[3];
    Ref<std::uint8_t> RenderData; // SNimbusMeshData or SNimbusSpriteData by Flags bit 0
    std::uint8_t Particle48[264];
};
static_assert(sizeof(SNimbusEmitter) == 312 && offsetof(SNimbusEmitter, RenderData) == 44);

struct SForce {
    enum E_KIND : std::uint8_t { EFK_GRAVITY = 0, EFK_WIND, EFK_DEFLECTOR, EFK_VORTEX };

    String Id;
    std::uint32_t Unused4;
    std::uint8_t Kind;
    std::uint8_t RelativePlacement;
    std::uint8_t Unused10[2];
    Ref<std::uint32_t> Parameters;
};
static_assert(sizeof(SForce) == 16 && offsetof(SForce, Kind) == 8);

} // namespace lumora::collada
