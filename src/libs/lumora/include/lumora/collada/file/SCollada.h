#pragma once
// Records of a scene database: the root with its libraries, the scene and visual scenes, the
// nodes, the instance records that attach content to nodes and the instance materials. Fields
// marked "unused" are stored but read by nothing; "run-time" fields are 0 in the file and stay
// so: what the loader works out for them lives in CResFile's side tables.
#include "lumora/collada/file/Ref.h"
#include "lumora/collada/file/SAnimation.h"
#include "lumora/collada/file/SEffect.h"
#include "lumora/collada/file/SGeometry.h"
#include "lumora/collada/file/SLight.h"

#include <cstddef>
#include <cstdint>

namespace lumora::collada {

using res::Ref;
using res::String;

// Instance kinds of node instance lists and of the scene record.
enum E_INSTANCE_KIND : std::uint32_t {
    EIK_CAMERA = 1,
    EIK_CONTROLLER = 2,
    EIK_GEOMETRY = 3,
    EIK_LIGHT = 4,
    EIK_VISUAL_SCENE = 6,
    EIK_EMITTER = 8,
    EIK_NIMBUS_EMITTER = 9,
    EIK_NODE = 10,
    EIK_CORONAS = 11,
    EIK_FORCE = 12,
    EIK_MODULAR_SKIN = 13,
    EIK_LOD_MESH = 14,
    EIK_LOD_NODE = 15,
};

struct SInstance;

// {kind, reference to the instance record}.
struct SInstanceEntry {
    std::uint32_t Kind;
    Ref<SInstance> Instance;
};
static_assert(sizeof(SInstanceEntry) == 8);

// The part every instance record of a URL-carrying kind shares: offset 4 is the URL (kinds 1,
// 2, 3, 4, 8, 9, 10, 11, 12; for kinds 3 and 10 offset 0 names another database file).
struct SInstance {
    String File;
    String Url;
};

// One pass binding table per technique of an instance material.
struct STechniqueBinding {
    String Name;
    std::int32_t PassCount;
    Ref<std::uint8_t> Passes;
};
static_assert(sizeof(STechniqueBinding) == 12);

struct SVertexBindingTable {
    std::int32_t TechniqueCount;
    Ref<STechniqueBinding> Techniques;
};

struct SInstanceMaterial {
    String File;          // another database file holding the material, or none
    String Url;           // with File
    std::int32_t Index;   // in this file's material library when File is none
    std::uint32_t Unused[2];
    // By driver family: mask 0x460, 0x7, 0x18, 0x300, 0x80.
    SVertexBindingTable Bindings[5];
    std::uint32_t RuntimeAttributeMap;
    std::uint32_t RuntimeNext;
};
static_assert(sizeof(SInstanceMaterial) == 68 && offsetof(SInstanceMaterial, Bindings) == 20 &&
              offsetof(SInstanceMaterial, RuntimeAttributeMap) == 60);

struct SInstanceCamera {
    std::uint32_t Unused;
    String Url;
};

struct SInstanceLight {
    std::uint32_t Unused;
    String Url;
    std::int32_t RenderingLayer;
};
static_assert(sizeof(SInstanceLight) == 12);

// Kinds 2 (controller) and 3 (geometry).
struct SInstanceGeometry {
    String File; // kind 3 only: another database file, or none
    String Url;
    std::uint32_t Unused;
    std::int32_t MaterialCount;
    Ref<SInstanceMaterial> Materials; // one per mesh buffer, in mesh-buffer order
    std::int32_t RenderingLayer;
};
using SInstanceController = SInstanceGeometry;
static_assert(sizeof(SInstanceGeometry) == 24 && offsetof(SInstanceGeometry, Materials) == 16);

// Kinds 8 and 9.
struct SInstanceEmitter {
    std::uint32_t Unused0;
    String Url;
    std::uint32_t Unused8;
    std::int32_t MaterialCount;
    Ref<SInstanceMaterial> Materials;
    std::int32_t RenderingLayer;
    res::vector<String> Names; // handed to the particle system
};
using SInstanceNimbusEmitter = SInstanceEmitter;
static_assert(sizeof(SInstanceEmitter) == 32 && offsetof(SInstanceEmitter, Names) == 24);

struct SInstanceNode {
    String File; // another database file, or none
    String Url;
};

struct SInstanceCoronas {
    std::uint32_t Unused0;
    String Url;
    std::uint32_t Unused8;
    std::int32_t MaterialCount;
    Ref<SInstanceMaterial> Materials;
};
static_assert(sizeof(SInstanceCoronas) == 20);

struct SInstanceForce {
    std::uint32_t Unused;
    String Url;
};

// Only the rendering layer is read here; the modular skinned mesh reads the rest.
struct SInstanceModularSkin {
    std::uint32_t Words[4];
    std::int32_t RenderingLayer;
};
static_assert(sizeof(SInstanceModularSkin) == 20);

struct SInstanceLodMesh {
    String ControllerUrl;
    std::int32_t EntryCount;
    Ref<SInstanceEntry> Entries; // kind 2 (controller instance) or 3 (geometry instance)
};
static_assert(sizeof(SInstanceLodMesh) == 12);

struct SUserProperty {
    String Text;
};

struct SBillboard {
    std::uint32_t Words[8];
};

struct SNode {
    String Id;
    String Name;
    String ScopeId;
    float Position[3];
    float Rotation[4]; // quaternion x, y, z, w
    float Scale[3];
    std::uint32_t Visible;
    std::int32_t ChildCount;
    Ref<SNode> Children;
    std::int32_t InstanceCount;
    Ref<SInstanceEntry> Instances;
    Ref<SUserProperty> UserProperty;
    Ref<SBillboard> Billboard; // set: the node is a billboard
};
static_assert(sizeof(SNode) == 80 && offsetof(SNode, Position) == 12 &&
              offsetof(SNode, Rotation) == 24 && offsetof(SNode, Scale) == 40 &&
              offsetof(SNode, Visible) == 52 && offsetof(SNode, Children) == 60 &&
              offsetof(SNode, Instances) == 68 && offsetof(SNode, Billboard) == 76);

struct SInstanceNodeLod {
    String ControllerUrl;
    SNode Node;
    std::int32_t ExtraNodeCount;
    Ref<SNode> ExtraNodes;
    std::int32_t ChildLevelCount;
    Ref<SInstanceEntry> ChildLevels; // second word: the child level's SInstanceNodeLod
};
static_assert(sizeof(SInstanceNodeLod) == 100 && offsetof(SInstanceNodeLod, ExtraNodeCount) == 84);

struct SVisualScene {
    String Id;
    String Name;
    std::int32_t NodeCount;
    Ref<SNode> Nodes;
};
static_assert(sizeof(SVisualScene) == 16);

// A kind-6 scene entry's record: offset 4 is the URL of a visual scene.
using SInstanceVisualScene = SInstance;

struct SAtlasBlock {
    std::int32_t ExcludedCount;
    Ref<String> Excluded;
    std::int32_t RuleCount;
    Ref<std::uint8_t> Rules;
};
static_assert(sizeof(SAtlasBlock) == 16);

struct SCollada {
    String Version; // "0,0,0,823"
    std::uint32_t RuntimePath;
    std::uint32_t RuntimeInstanceMaterials;
    std::uint32_t UpAxis; // 0 X, 1 Y, 2 Z
    std::uint32_t RuntimePostProcessed;
    std::uint32_t SharedKeyTimes;
    SAnimationClip DefaultClip;
    res::vector<SAnimation> Animations;
    Ref<SAnimationEventTable> Events;
    Ref<res::vector<SAnimationSegment>> Segments;
    res::vector<SAnimationClip> Clips;
    res::vector<SParametricAnimationSet> ParametricAnimationSets;
    res::vector<SCamera> Cameras;
    res::vector<SLight> Lights;
    res::vector<SImage> Images;
    res::vector<SEffect> Effects;
    res::vector<SMaterial> Materials;
    std::int32_t GeometriesOnDemand; // > 0: geometry mesh references are on-demand pointers
    res::vector<SGeometry> Geometries;
    std::int32_t ControllersOnDemand; // != 0: skin data references are on-demand pointers
    res::vector<SController> Controllers;
    res::vector<SEmitter> Emitters;
    res::vector<SNimbusEmitter> NimbusEmitters;
    res::vector<SForce> Forces;
    res::vector<SCoronas> Coronas;
    res::vector<SVisualScene> VisualScenes;
    res::vector<SInstanceEntry> Scene;
    SAtlasBlock Atlas;
};
static_assert(sizeof(SCollada) == 196 && offsetof(SCollada, DefaultClip) == 24 &&
              offsetof(SCollada, Animations) == 36 && offsetof(SCollada, Segments) == 48 &&
              offsetof(SCollada, Clips) == 52 && offsetof(SCollada, Cameras) == 68 &&
              offsetof(SCollada, Images) == 84 && offsetof(SCollada, Materials) == 100 &&
              offsetof(SCollada, GeometriesOnDemand) == 108 &&
              offsetof(SCollada, Geometries) == 112 && offsetof(SCollada, Controllers) == 124 &&
              offsetof(SCollada, Emitters) == 132 && offsetof(SCollada, Forces) == 148 &&
              offsetof(SCollada, VisualScenes) == 164 && offsetof(SCollada, Scene) == 172 &&
              offsetof(SCollada, Atlas) == 180);

} // namespace lumora::collada
