#pragma once
// Building blocks of the project's effect databases: an effect from a short description (one
// "Default" technique with a GLSL pass for the device profile and a fixed-function pass of the
// same render states for the null driver), and the parameters and bindings it names.
#include "vntools/LsdbWriter.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vntools::lsdb::spec {

// Render-state choices of an effect's pass.
enum Flags : unsigned {
    Blend = 1,
    Additive = 2,
    NoDepth = 4,
    NoCulling = 8,
};

struct EffectSpec {
    const char* Name;
    const char* Vertex;
    const char* Fragment;
    unsigned Flags;
    std::vector<Param> Params;
    std::vector<Binding> Bindings;
};

// Parameter type of the engine's shader parameter enumeration that samplers bind with.
inline constexpr std::int32_t TextureType = 2;

RenderStates States(unsigned flags);
std::uint32_t FloatWord(float f);
Binding Bind(const char* symbol, std::uint32_t parameter, std::uint16_t fixedType);
Param SamplerParam(const char* name);
Param FloatParam(const char* name, float x);
Param Float4Param(const char* name, float x, float y, float z, float w);
// A value parameter of one to four floats.
Param FloatsParam(const char* name, std::initializer_list<float> values);
Effect MakeEffect(const EffectSpec& spec);

} // namespace vntools::lsdb::spec
