#pragma once
// Writer of whole scene databases from a description made in code. Every library of the root
// is a vector of plain descriptions; texts are std::string (an empty optional writes none).
// Geometry and skin data can go to removable segments, and meshes, skins and animation key
// data to on-demand blocks, as the flags of Database choose.
#include "vntools/LsdbBuilder.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vntools::lsdb {

using OptText = std::optional<std::string>;

struct InstanceMaterial {
    OptText File;
    OptText Url;
    std::int32_t Index = 0;
    struct Technique {
        std::string Name;
        std::int32_t PassCount = 0;
        std::string PassBytes; // the pass binding records, written as given
    };
    std::vector<Technique> Bindings[5];
};

struct Node;
struct ModularCategory;

struct Instance {
    std::uint32_t Kind = 3;
    OptText File;
    OptText Url;
    std::int32_t RenderingLayer = 0;
    std::vector<InstanceMaterial> Materials;
    std::vector<std::string> Names;          // emitters
    std::array<std::uint32_t, 4> Words{};    // modular skin: written as given when Categories is empty
    std::vector<ModularCategory> Categories; // modular skin: its catalogue (Words[2] still written)
    std::vector<Instance> Entries;           // level-of-detail mesh: kinds 2 and 3
    std::vector<Node> LodNode;               // level-of-detail node: its inline node (one)
    std::vector<Node> ExtraNodes;            // level-of-detail node
    std::vector<Instance> ChildLevels;       // level-of-detail node: kind-15 children
};

// One category of a modular skin: its modules are controller instances (kind 2), whose URL is
// the module's name.
struct ModularCategory {
    std::string Name;
    OptText DefaultModule;
    std::vector<Instance> Modules;
};

struct Node {
    std::string Id;
    OptText Name;
    OptText ScopeId;
    float Position[3] = {0, 0, 0};
    float Rotation[4] = {0, 0, 0, 1};
    float Scale[3] = {1, 1, 1};
    std::uint32_t Visible = 1;
    std::vector<Node> Children;
    std::vector<Instance> Instances;
    OptText UserProperty;
    std::optional<std::array<std::uint32_t, 8>> Billboard;
};

struct VisualScene {
    std::string Id;
    OptText Name;
    std::vector<Node> Nodes;
};

struct SceneEntry {
    std::uint32_t Kind = 6;
    OptText Url;
};

struct Image {
    std::string Id;
    OptText File;
};

// A new parameter of an effect profile or a parameter setting of a material.
struct Param {
    std::string Name;
    OptText ChannelName;             // settings only
    std::int32_t Type = 4;           // SParam::E_TYPE
    std::int32_t ShaderParameterType = 0;
    std::int32_t Dimensions = 1;
    std::vector<std::uint32_t> Values;       // raw value words
    std::optional<std::int32_t> Count;       // element count; unset: one per value word
    std::vector<std::string> Urls;           // light and url types: one text per element
    std::vector<std::int32_t> SamplerImages; // sampler types: one sampler record per element
    OptText Technique;                       // type 22
};

struct RenderStates {
    std::uint8_t BlendFactors = 0;
    std::uint8_t StencilReference = 0;
    std::uint8_t StencilMask = 0;
    std::uint32_t States0 = 0;
    std::uint32_t States1 = 0;
    std::uint32_t StencilTest = 0;
    std::uint32_t BlendColor = 0;
    float LineWidth = 1, PointSize = 1, PolygonOffsetFactor = 0, PolygonOffsetUnits = 0,
          SampleCoverage = 1;
};

struct Binding {
    std::uint16_t ShaderParameterType = 0;
    OptText Symbol;
    std::uint8_t Kind = 0;
    std::uint8_t Stage = 0;
    OptText GlobalName;       // kind 1
    std::uint32_t Index = 0;  // otherwise
};

struct Pass {
    OptText VertexProgram, VertexOptions, FragmentProgram, FragmentOptions;
    RenderStates States;
    std::vector<Binding> Bindings;
};

struct Technique {
    std::string Name;
    std::vector<Pass> Passes;
};

struct Profile {
    std::vector<Technique> Techniques;
    std::optional<std::int32_t> TechniqueCount; // the stored count; unset: Techniques.size()
    std::vector<Param> NewParams;
    std::vector<std::string> Platforms;
    std::vector<std::string> VirtualTechniques;
    bool MapEnabled = false;
    std::vector<std::uint8_t> Map;
};

struct Effect {
    std::string Id;
    OptText Name;
    Profile Profiles[5]; // 0 fixed-function (224-byte passes), others programmable (116)
};

struct Material {
    std::string Id;
    OptText EffectFile;
    OptText EffectUrl;
    std::int32_t Effect = 0;
    std::vector<Param> Params;
};

struct Source {
    std::uint32_t Stride = 12;
    std::uint32_t Offset = 0;
    std::uint32_t ValueType = 0;
    std::uint32_t Components = 3;
    std::optional<std::array<float, 6>> ScaleOffset;
};

struct Group {
    std::uint32_t PrimitiveKind = 0;
    std::int8_t Position = 0, Normal = -1, Color0 = -1, Color1 = -1;
    std::int8_t TexCoord[4] = {-1, -1, -1, -1};
    std::int8_t Binormal[4] = {-1, -1, -1, -1};
    std::int8_t Tangent[4] = {-1, -1, -1, -1};
    std::int8_t SkinWeights = -1, SkinIndices = -1;
    std::uint32_t MinVertex = 0, MaxVertex = 0;
    std::vector<std::uint32_t> Indices; // written 16- or 32-bit by the vertex range
};

struct Mesh {
    std::uint32_t Interleaved = 1;
    std::uint32_t VertexCount = 0;
    std::vector<Source> Sources;
    std::string VertexData;
    std::vector<Group> Groups;
    float Box[6] = {0, 0, 0, 0, 0, 0};
};

struct Geometry {
    std::string Id;
    std::int32_t Kind = 0;
    std::optional<Mesh> MeshData;
};

struct Skin {
    std::vector<float> InverseBindMatrices;
    std::array<float, 16> BindShape{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OptText Source;
    std::vector<std::string> Joints;
    std::uint32_t WeightVertexCount = 0;
    std::string Weights;
    std::uint8_t MaxInfluences = 1;
    std::vector<float> JointBoxes;
};

struct Morph {
    OptText BaseUrl;
    std::uint32_t Method = 0;
    std::vector<std::int32_t> Targets; // geometry indices
    std::vector<float> DefaultWeights;
};

struct Lod {
    std::uint32_t SelectorKind = 0;
    std::uint32_t LevelCount = 0;
    std::vector<float> A, B;
};

struct Controller {
    std::uint32_t Kind = 0;
    std::string Id;
    std::optional<Skin> SkinData;
    std::optional<Morph> MorphData;
    std::optional<Lod> LodData;
    std::optional<std::int32_t> MorphTargetCount; // the stored target count; unset: the targets'
};

struct Animation {
    std::string Id;
    // Sampler
    std::int32_t Interpolation = 1;
    std::int32_t KeyTimeEncoding = 4;
    std::int32_t KeyTimeArray = 0;
    std::int32_t ValueKind = 6;
    std::int32_t Components = 3;
    std::int32_t ValueArray = 1;
    std::uint16_t ValueOffset = 0;
    std::uint16_t KeyStride = 12;
    // Channel
    std::string Target;
    std::int32_t ChannelKind = 1;
    std::uint8_t SubIndex = 0;
    OptText Parameter; // material-parameter kinds: the same text as the setting's channel name
    // Default values
    bool HasDefaults = false;
    std::uint32_t DefaultMask = 15;
    std::int32_t DefaultCount = 0;
    std::string DefaultBytes;
    // Quantisation
    bool Quantized = false;
    std::int32_t QuantEncoding = 1;
    std::vector<float> Scales, Offsets;
    // Further samplers, each with its parallel channel (same target, its own kind).
    struct Sampler {
        std::int32_t Interpolation = 1;
        std::int32_t KeyTimeEncoding = 4;
        std::int32_t KeyTimeArray = 0;
        std::int32_t ValueArray = 1;
        std::uint16_t ValueOffset = 0;
        std::uint16_t KeyStride = 4;
        std::int32_t ChannelKind = 0;
    };
    std::vector<Sampler> MoreSamplers;
    std::optional<std::int32_t> SamplerCount; // the stored count; default 1 + MoreSamplers
};

struct AnimationSegment {
    std::int32_t First = 0;
    std::int32_t End = 0;
    std::int32_t Kind = 2;
    std::vector<std::string> Arrays; // key data arrays, by index
};

struct Clip {
    std::string Name;
    std::int32_t Start = 0, End = 0;
};

struct EventTable {
    std::int32_t KeyTimeEncoding = 4;
    std::int32_t TimeCount = 0;
    std::string Times;
    std::vector<std::vector<std::string>> Names;
};

struct Animator {
    std::int32_t Kind = 0;
    std::int32_t InterpolationMode = 0;
    float TimeScale = 1;
    bool HasBlender = false;
    std::uint32_t Additive = 0;
    std::int32_t BlenderKind = 0;
    OptText BlenderName;
    std::vector<Animator> Children;
};

// Raw record bytes whose 4-byte words at given offsets reference further blobs: for records
// laid out by the engine's own types (blend-space blocks and grids).
struct Blob {
    struct Link;
    std::string Bytes;
    std::vector<Link> Links;
};
struct Blob::Link {
    std::uint32_t At = 0;
    Blob Target;
};

struct ParametricSet {
    std::string Id;
    std::vector<std::pair<std::string, std::string>> Libraries; // name, file
    std::vector<std::pair<std::string, std::string>> Clips;     // library, clip
    struct Weights {
        std::string Name;
        std::vector<std::pair<std::string, float>> Entries;
    };
    std::vector<Weights> TrackWeights;
    struct ControllerDesc {
        std::string Id;
        std::int32_t Kind = 0;
        std::array<std::uint32_t, 4> Words{};
        std::string Block; // raw bytes of the kind's block
        std::optional<Blob> Data = std::nullopt; // written instead of Block when set
    };
    std::vector<ControllerDesc> Controllers;
    std::vector<std::pair<std::string, Animator>> Trees;
};

struct Light {
    std::string Id;
    std::uint32_t Type = 1;
    std::array<std::uint8_t, 4> Color{255, 255, 255, 255};
    float Intensity = 1;
    std::vector<float> Parameters;
};

struct Camera {
    std::string Id;
    std::int32_t Projection = 0;
    float FieldOfView = 0.8f, AspectRatio = 1.333f, Near = 1, Far = 1000;
    float Up[3] = {0, 1, 0};
    float Direction[3] = {0, 0, -1};
};

struct Coronas {
    std::string Id;
    OptText Name;
    float Width = 1, Height = 1, RotationPerDistance = 0, BaseRotation = 0;
};

struct Emitter {
    std::string Id;
    std::int32_t RenderKind = 0;
    std::string Particle4;  // up to 76 bytes at 4
    std::string Particle88; // up to 56 bytes at 88
    // Sprites
    std::int32_t SpriteType = 3;
    std::uint32_t SpriteFlags = 0;
    std::int32_t Orientation = 1;
    float AxisA[3] = {0, 0, 0}, AxisB[3] = {0, 0, 0};
    // Mesh particles
    OptText NodeUrl;
    // Float tables the record refers to, written when not empty: the shape at 12, the
    // direction and its variation at 76, the spin axis and its variation at 140.
    std::vector<float> Shape, Direction, SpinAxis;
};

// Puts a 32-bit field of an emitter record (offset 4 to 79 or 88 to 143) into its byte runs.
void setEmitterWord(Emitter& emitter, std::uint32_t offset, std::uint32_t word);
void setEmitterFloat(Emitter& emitter, std::uint32_t offset, float value);

struct NimbusEmitter {
    std::string Id;
    std::uint8_t Flags = 0;
    OptText NodeUrl; // mesh particles
    std::int8_t Enabled = 1, Mode = 0;
    std::uint8_t LocalSpace = 0, HasAxisA = 0, HasAxisB = 0;
    float AxisA[3] = {0, 0, 0}, AxisB[3] = {0, 0, 0};
    std::string Particle4;  // up to 36 bytes at 4
    std::string Particle48; // up to 264 bytes at 48
    // The shape table the record refers to at 12, written when not empty.
    std::vector<float> Shape;
};

// Puts a field of a Nimbus emitter record (offset 4 to 39 or 48 to 311) into its byte runs,
// little-endian, of size bytes (1 or 4).
void setNimbusField(NimbusEmitter& emitter, std::uint32_t offset, std::uint32_t value, unsigned size = 4);
void setNimbusFloat(NimbusEmitter& emitter, std::uint32_t offset, float value);

struct Force {
    std::string Id;
    std::uint8_t Kind = 0;
    std::uint8_t Relative = 0;
    std::vector<std::uint32_t> Parameters;
};

// An atlas rule record: key (effect, technique), the technique to switch to, and the copy and
// index pairs.
struct AtlasRule {
    std::string Effect;
    std::string Technique;
    std::string Target;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> Copies;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> Indices;
};

struct Database {
    OptText Version = std::string("0,0,0,823");
    std::uint32_t UpAxis = 1;
    std::uint32_t SharedKeyTimes = 0;
    Clip DefaultClip;
    std::vector<Animation> Animations;
    std::optional<EventTable> Events;
    std::vector<AnimationSegment> Segments;
    std::vector<Clip> Clips;
    std::vector<ParametricSet> ParametricSets;
    std::vector<Camera> Cameras;
    std::vector<Light> Lights;
    std::vector<Image> Images;
    std::vector<Effect> Effects;
    std::vector<Material> Materials;
    std::vector<Geometry> Geometries;
    std::vector<Controller> Controllers;
    std::vector<Emitter> Emitters;
    std::vector<NimbusEmitter> NimbusEmitters;
    std::vector<Force> Forces;
    std::vector<Coronas> CoronasList;
    std::vector<VisualScene> VisualScenes;
    std::vector<SceneEntry> Scene; // empty: one kind-6 entry per visual scene
    std::vector<std::string> AtlasExcluded;
    std::int32_t AtlasRuleCount = 0;
    std::string AtlasRules;
    std::vector<AtlasRule> AtlasRuleList; // when not empty, written instead of the two above

    bool GeometriesOnDemand = false;  // meshes in on-demand blocks
    bool ControllersOnDemand = false; // skins in on-demand blocks
    bool RemovableData = false;       // vertex, index and skin weight data in segments

    std::uint32_t Base = 0;
    std::string Dependency;
    // Texts written as references into the shared file: text -> its offset there.
    std::map<std::string, std::uint32_t> SharedTexts;
};

// Where parts of a written database landed (file offsets), for tests that damage or check them.
struct Layout {
    std::uint32_t Root = 0;
    std::uint32_t FirstNode = 0;
    std::uint32_t FirstMesh = 0; // of the first geometry's mesh record (image meshes only)
    std::vector<std::uint32_t> Entries;
    std::map<std::string, std::uint32_t> Texts; // offsets of the texts in the string table
};

std::string WriteDatabase(const Database& database, Layout* layout = nullptr);

// The database as the engine's archive wrapper holds it: a member named
// "little_endian_not_quantized.lsdb" (or `entryName`).
std::string WrapInArchive(const std::string& lsdb,
                          const std::string& entryName = "little_endian_not_quantized.lsdb");

} // namespace vntools::lsdb
