#pragma once
// Geometry and controller records of a scene database: geometries with their mesh records and
// primitive groups, and controllers with skin, morph and level-of-detail data.
#include "lumora/collada/file/Ref.h"
#include "lumora/collada/file/SOnDemandPointer.h"

#include <cstddef>
#include <cstdint>

namespace lumora::collada {

using res::Ref;
using res::String;

struct SScaleOffset {
    float Scale[3];
    float Offset[3];
};
static_assert(sizeof(SScaleOffset) == 24);

enum E_PRIMITIVE_KIND : std::uint32_t {
    EPK_TRIANGLES = 0,
    EPK_TRIANGLE_STRIP = 1,
    EPK_LINES = 2,
    EPK_LINE_STRIP = 3,
    EPK_LINE_LOOP = 4,
};

// One primitive group, drawn as one mesh buffer.
struct SMeshBuffer {
    std::uint32_t PrimitiveKind;
    std::uint32_t Unused4[2];
    std::int8_t Position;
    std::int8_t Normal;    // -1 none
    std::int8_t Color0;    // -1 none
    std::int8_t Color1;    // -1 none
    std::int8_t TexCoord[4]; // the first -1 ends the list
    std::int8_t Binormal[4];
    std::int8_t Tangent[4];
    std::int8_t SkinWeights;
    std::int8_t SkinIndices;
    std::uint8_t Unused30[2];
    std::uint32_t MinVertex;
    std::uint32_t MaxVertex;
    std::uint32_t IndexCount;
    Ref<std::uint8_t> Indices; // counted from MinVertex
    std::uint32_t RuntimeIndexBuffer;
    std::uint32_t RuntimeMeshBuffer;

    // 32-bit indices when the vertex range spans 65536 vertices or more.
    bool hasLongIndices() const
    {
        return static_cast<std::uint64_t>(MaxVertex) - MinVertex + 1 >= 65536u;
    }
    std::uint32_t indexSize() const { return hasLongIndices() ? 4u : 2u; }
    static int countUntilNone(const std::int8_t (&sources)[4])
    {
        int n = 0;
        while (n < 4 && sources[n] != -1)
            ++n;
        return n;
    }
    int texCoordCount() const { return countUntilNone(TexCoord); }
    int binormalCount() const { return countUntilNone(Binormal); }
    int tangentCount() const { return countUntilNone(Tangent); }
};
static_assert(sizeof(SMeshBuffer) == 56 && offsetof(SMeshBuffer, Position) == 12 &&
              offsetof(SMeshBuffer, TexCoord) == 16 && offsetof(SMeshBuffer, SkinWeights) == 28 &&
              offsetof(SMeshBuffer, MinVertex) == 32 && offsetof(SMeshBuffer, Indices) == 44);

struct SMesh {
    std::uint32_t Interleaved;
    std::uint32_t VertexCount;
    res::vector<std::uint32_t> Strides;
    res::vector<std::uint32_t> Offsets;
    res::vector<std::uint32_t> ValueTypes;
    res::vector<std::uint32_t> ComponentCounts;
    res::vector<Ref<SScaleOffset>> ScaleOffsets; // per source, none when unquantised
    Ref<Ref<std::uint8_t>> VertexData;           // a word holding the vertex data reference
    std::uint32_t RuntimeVertexBuffer;
    std::int32_t GroupCount;
    Ref<SMeshBuffer> Groups;
    float Box[6]; // minimum x, y, z, maximum x, y, z
};
static_assert(sizeof(SMesh) == 88 && offsetof(SMesh, ScaleOffsets) == 40 &&
              offsetof(SMesh, VertexData) == 48 && offsetof(SMesh, GroupCount) == 56 &&
              offsetof(SMesh, Box) == 64);

enum E_GEOMETRY_KIND : std::int32_t { EGK_MESH = 0 };

struct SGeometry {
    String Id;
    std::uint32_t Unused;
    std::int32_t Kind;
    // The SMesh, or with geometries on demand an SOnDemandPointer whose block holds it.
    Ref<std::uint8_t> Mesh;
};
static_assert(sizeof(SGeometry) == 16);

enum E_CONTROLLER_KIND : std::uint32_t {
    ECK_SKIN = 0,
    ECK_MORPH = 1,
    ECK_LOD = 3,
};

struct SSkin {
    std::uint32_t Unused0;
    Ref<float> InverseBindMatrices; // 16 floats per joint
    float BindShapeMatrix[16];
    String Source; // URL of the source geometry or controller
    std::uint32_t JointCount;
    Ref<String> JointNames;
    std::uint32_t WeightVertexCount;
    Ref<std::uint8_t> Weights; // per vertex: 4 u8 joints, then MaxInfluences f32
    std::uint32_t Unused92[2];
    std::uint32_t JointBoxCount;
    Ref<float> JointBoxes; // 6 floats each
    std::uint32_t RuntimeWeightBuffer;
    std::uint8_t MaxInfluences;
    std::uint8_t Unused113[3];

    std::uint32_t weightStride() const { return 4u * (MaxInfluences + 1u); }
};
static_assert(sizeof(SSkin) == 116 && offsetof(SSkin, Source) == 72 &&
              offsetof(SSkin, Weights) == 88 && offsetof(SSkin, JointBoxCount) == 100 &&
              offsetof(SSkin, MaxInfluences) == 112);

struct SGeometry;

struct SMorph {
    String BaseUrl;
    std::uint32_t Method; // 0 normalized, otherwise relative
    std::uint32_t Unused8[2];
    std::int32_t TargetCount;
    Ref<std::int32_t> Targets; // geometry library indices; resolved by the cache's side table
    std::uint32_t Unused24;
    Ref<float> DefaultWeights;
};
static_assert(sizeof(SMorph) == 32 && offsetof(SMorph, Targets) == 20 &&
              offsetof(SMorph, DefaultWeights) == 28);

struct SLodRanges {
    res::vector<float> A;
    res::vector<float> B;
};

struct SLod {
    std::uint32_t SelectorKind; // 0 range-based, 1 projection-based
    std::uint32_t LevelCount;
    Ref<SLodRanges> Ranges;
};
static_assert(sizeof(SLod) == 12);

struct SController {
    std::uint32_t Kind;
    String Id;
    // SSkin (or with controllers on demand an SOnDemandPointer to a block holding it), SMorph
    // or SLod.
    Ref<std::uint8_t> Data;
};
static_assert(sizeof(SController) == 12);

} // namespace lumora::collada
