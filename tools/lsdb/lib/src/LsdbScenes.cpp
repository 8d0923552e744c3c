/*
 * Builds small Database values in memory, each covering a chosen set of record kinds, and turns
 * them into named file images. The mesh, skin and instance helpers produce parts with predictable
 * numbers, the database functions join those parts through "#id" URLs and material indices, and
 * SceneCorpus passes the results to WriteDatabase. Assets and nodes are copied into their
 * containers, so a part has to be complete before it is added. Animation tracks name their key
 * data by array number, so the order of arrays in a segment must match the numbers given to the
 * tracks.
 */
#include "vntools/LsdbScenes.h"
#include "vntools/LsdbSamples.h"

#include "vntools/LsdbLevels.h"

#include <cstring>

namespace vntools::lsdb {

// Appends the raw bytes of each float in the machine's own order, with no count or padding.
// Callers rely on this to lay out vertices: eight values give 32 bytes, which is the stride the
// meshes here declare.
void PutFloats(std::string& out, std::initializer_list<float> values)
{
    for (float v : values) {
        char bytes[4];
        std::memcpy(bytes, &v, 4);
        out.append(bytes, 4);
    }
}

// Makes one primitive group per quad, each with its own four vertices, centred at x = 0, 3, 6 and
// so on. The quads are two units wide, so a gap of one unit separates neighbours.
Mesh QuadsMesh(int groups)
{
    Mesh m;
    m.Interleaved = 1;
    m.VertexCount = static_cast<std::uint32_t>(4 * groups);
    // The three sources share one 32-byte vertex: three position floats at 0, three normal floats
    // at 12, two texture floats at 24. The PutFloats call below must keep this order and size.
    m.Sources = {Source{32, 0, 6, 3, {}}, Source{32, 12, 6, 3, {}}, Source{32, 24, 6, 2, {}}};
    for (int g = 0; g < groups; ++g) {
        const float x = 3.0f * static_cast<float>(g);
        const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
        for (const auto& c : corners)
            PutFloats(m.VertexData, {x + c[0], c[1], 0.0f, 0.0f, 0.0f, 1.0f, c[2], c[3]});
        Group group;
        group.Position = 0;
        group.Normal = 1;
        group.TexCoord[0] = 2;
        // The indices restart at 0 in each group and so count from MinVertex. In group 1,
        // MinVertex is 4 and index 3 means vertex 7.
        group.MinVertex = static_cast<std::uint32_t>(4 * g);
        group.MaxVertex = static_cast<std::uint32_t>(4 * g + 3);
        group.Indices = {0, 1, 2, 0, 2, 3};
        m.Groups.push_back(group);
    }
    // The centre of the last quad, held at 0 when there are no groups so that it doesn't become
    // -3. Two groups give last = 3 and a box from x = -1 to 4.
    const float last = 3.0f * static_cast<float>(groups > 0 ? groups - 1 : 0);
    const float box[6] = {-1, -1, 0, last + 1, 1, 0};
    std::memcpy(m.Box, box, sizeof box);
    return m;
}

// A single quad whose vertex order differs from QuadsMesh: position, texture coordinate, then
// normal.
Mesh ParticleQuadMesh()
{
    Mesh m;
    m.VertexCount = 4;
    // Texture coordinates sit at offset 12 and normals at 20, so the group below names source 1
    // for TexCoord and source 2 for Normal. Swapping either the sources or the floats alone would
    // make normals be read as texture coordinates.
    m.Sources = {Source{32, 0, 6, 3, {}}, Source{32, 12, 6, 2, {}}, Source{32, 20, 6, 3, {}}};
    const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
    for (const auto& c : corners)
        PutFloats(m.VertexData, {c[0], c[1], 0.0f, c[2], c[3], 0.0f, 0.0f, 1.0f});
    Group group;
    group.TexCoord[0] = 1;
    group.Normal = 2;
    group.MaxVertex = 3;
    group.Indices = {0, 1, 2, 0, 2, 3};
    m.Groups = {group};
    const float box[6] = {-1, -1, 0, 1, 1, 0};
    std::memcpy(m.Box, box, sizeof box);
    return m;
}

// Binds materials by their index in the database, not by URL. The list order is kept, so a mesh
// with two groups is given two indices, as in {0, 1}.
Instance GeometryInstance(const std::string& url, std::initializer_list<std::int32_t> materials)
{
    Instance i;
    i.Kind = 3;
    i.Url = url;
    for (std::int32_t index : materials) {
        InstanceMaterial im;
        im.Index = index;
        i.Materials.push_back(im);
    }
    return i;
}

// Puts one node in the scene for each of the instance kinds 1 to 5 and 8 to 13, plus a billboard
// node. The node ids carry the kind number, and the URLs point at the assets created first, except
// "#nothing", which matches no asset here.
Database EveryInstanceDatabase()
{
    Database d;
    d.Geometries = {Geometry{"quads", 0, QuadsMesh(2)}};
    d.Materials = {Material{"m0", {}, {}, 0, {}}, Material{"m1", {}, {}, 0, {}}};
    d.Cameras = {Camera{"cam"}};
    Light light;
    light.Id = "sun";
    d.Lights = {light};
    Emitter emitter;
    emitter.Id = "sparks";
    // A small box of particles that live a second, thirty a second, rising.
    emitter.Shape = {0.5f, 1.0f, 1.0f};
    emitter.Direction = {0.0f, 1.0f, 0.0f, 0.1f};
    // Offsets count from the start of the emitter record, while Particle4 begins at byte 4 of it.
    // Offset 24 therefore lands at byte 20 of that string, which grows with zeros as needed.
    setEmitterWord(emitter, 24, 8);
    setEmitterFloat(emitter, 32, 30.0f);
    setEmitterFloat(emitter, 40, 1.0f);
    setEmitterFloat(emitter, 48, 0.2f);
    setEmitterFloat(emitter, 64, 2.0f);
    setEmitterWord(emitter, 72, 1);
    d.Emitters = {emitter};
    NimbusEmitter nimbus;
    nimbus.Id = "smoke";
    d.NimbusEmitters = {nimbus};
    Force force;
    force.Id = "wind";
    force.Kind = 1;
    // Parameters are raw 32-bit words, so the two floats are given as their bit patterns.
    force.Parameters = {0x3C23D70Au, 0, 0, 0, 0, 0x3F800000u}; // strength 0.01, scale 1
    d.Forces = {force};
    Coronas coronas;
    coronas.Id = "glow";
    d.CoronasList = {coronas};
    Controller morph;
    morph.Kind = 1;
    morph.Id = "morph";
    morph.MorphData = Morph{std::string("#quads"), 0, {0}, {0.5f}};
    d.Controllers = {morph};

    VisualScene scene;
    scene.Id = "scene";
    scene.Name = std::string("Scene");
    // The name is made different from the id, so the two text fields of a node can be told apart
    // in the output.
    auto node = [](const std::string& id, Instance instance) {
        Node n;
        n.Id = id;
        n.Name = id + "-name";
        n.Instances = {std::move(instance)};
        return n;
    };
    auto urlInstance = [](std::uint32_t kind, const std::string& url) {
        Instance i;
        i.Kind = kind;
        i.Url = url;
        return i;
    };
    scene.Nodes.push_back(node("kind1", urlInstance(1, "#cam")));
    Instance controller = urlInstance(2, "#morph");
    // The rendering layers set in this scene are 5, 2, 3 and 4, all different, so a layer taken
    // from the wrong record can be noticed.
    controller.RenderingLayer = 5;
    scene.Nodes.push_back(node("kind2", controller));
    // Two material indices, one for each of the two groups in the "quads" mesh.
    Node geometry = node("kind3", GeometryInstance("#quads", {0, 1}));
    geometry.Instances[0].RenderingLayer = 2;
    geometry.Position[0] = 10.0f;
    Node child;
    child.Id = "child";
    child.Visible = 0;
    // The child is copied here, so its id and visibility have to be set beforehand. It gives the
    // scene one nested, hidden node.
    geometry.Children = {child};
    scene.Nodes.push_back(geometry);
    Instance light4 = urlInstance(4, "#sun");
    light4.RenderingLayer = 3;
    scene.Nodes.push_back(node("kind4", light4));
    scene.Nodes.push_back(node("kind5", urlInstance(5, "#nothing")));
    scene.Nodes.push_back(node("kind8", urlInstance(8, "#sparks")));
    scene.Nodes.push_back(node("kind9", urlInstance(9, "#smoke")));
    scene.Nodes.push_back(node("kind10", urlInstance(10, "#kind3")));
    scene.Nodes.push_back(node("kind11", urlInstance(11, "#glow")));
    scene.Nodes.push_back(node("kind12", urlInstance(12, "#wind")));
    // No categories are added, so the writer stores the four plain words of this record and no
    // category list.
    Instance modular;
    modular.Kind = 13;
    modular.RenderingLayer = 4;
    scene.Nodes.push_back(node("kind13", modular));
    Node board = node("board", GeometryInstance("#quads", {0}));
    // Eight zero words still count as a billboard: the writer tests whether the optional holds a
    // value, not what the words contain.
    board.Billboard = std::array<std::uint32_t, 8>{};
    scene.Nodes.push_back(board);
    d.VisualScenes = {scene};
    return d;
}

// All nodes share one single-quad geometry and differ in id and x position: node 3 is "n3" at x =
// 3. A count of zero gives a scene without nodes.
Database ManyNodesDatabase(int nodes)
{
    Database d;
    d.Geometries = {Geometry{"quad", 0, QuadsMesh(1)}};
    d.Materials = {Material{"m0", {}, {}, 0, {}}};
    VisualScene scene;
    scene.Id = "scene";
    for (int i = 0; i < nodes; ++i) {
        Node n;
        n.Id = "n" + std::to_string(i);
        n.Position[0] = static_cast<float>(i);
        n.Instances = {GeometryInstance("#quad", {0})};
        scene.Nodes.push_back(std::move(n));
    }
    d.VisualScenes = {scene};
    return d;
}

namespace {

// A row of n unit quads in one primitive group, starting at x; corner 2 and 3 of each quad are
// the upper ones. Texture coordinates hold (x of the corner, 10 * quad + corner) so copies can
// be told apart.
Mesh QuadRow(int n, float x)
{
    Mesh m;
    m.Interleaved = 1;
    m.VertexCount = static_cast<std::uint32_t>(4 * n);
    m.Sources = {Source{32, 0, 6, 3, {}}, Source{32, 12, 6, 3, {}},
                 Source{32, 24, 6, 2, {}}};
    Group group;
    group.Position = 0;
    group.Normal = 1;
    group.TexCoord[0] = 2;
    group.MinVertex = 0;
    // n must be at least 1, because 4 * 0 - 1 would turn into the largest unsigned value. For n =
    // 3 the last vertex is 11.
    group.MaxVertex = static_cast<std::uint32_t>(4 * n - 1);
    for (int q = 0; q < n; ++q) {
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; ++c) {
            const float px = x + static_cast<float>(q) + corners[c][0];
            PutFloats(m.VertexData, {px, corners[c][1], 0.0f, 0.0f, 0.0f, 1.0f, px, static_cast<float>(10 * q + c)});
        }
        const auto b = static_cast<std::uint32_t>(4 * q);
        // One group covers the whole row from MinVertex 0, so the indices run on from quad to
        // quad: quad 2 adds 8, 9, 10, 8, 10, 11.
        group.Indices.insert(group.Indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    m.Groups.push_back(group);
    const float box[6] = {x, 0, 0, x + static_cast<float>(n), 1, 0};
    std::memcpy(m.Box, box, sizeof box);
    return m;
}

// The lower corners follow the hip (joint 0), the upper ones the knee (joint 1).
Controller RowSkin(const std::string& id, const std::string& geometry, int quads)
{
    Skin skin;
    // One identity matrix per joint, 32 floats in all, in the same order as the joint names below.
    // The matrix count isn't stored by the writer, so it has to follow the number of joints.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int j = 0; j < 2; ++j)
        skin.InverseBindMatrices.insert(skin.InverseBindMatrices.end(), identity, identity + 16);
    skin.Source = "#" + geometry;
    skin.Joints = {"hip", "knee"};
    skin.WeightVertexCount = static_cast<std::uint32_t>(4 * quads);
    for (int v = 0; v < 4 * quads; ++v) {
        // A vertex takes eight bytes: four joint numbers and one float weight. Vertex 6 has 6 % 4
        // = 2 and follows joint 1, while vertex 5 follows joint 0. MaxInfluences below matches the
        // single weight.
        const char joints[4] = {static_cast<char>(v % 4 >= 2 ? 1 : 0), 0, 0, 0};
        skin.Weights.append(joints, 4);
        PutFloats(skin.Weights, {1.0f});
    }
    skin.MaxInfluences = 1;
    Controller c;
    c.Kind = 0;
    c.Id = id;
    c.SkinData = skin;
    return c;
}

// Turns a geometry instance into a controller instance, keeping the material list. The URL must
// name a controller id such as "armA", not the geometry behind it.
Instance Module(const std::string& controller, std::int32_t material = 0)
{
    Instance i = GeometryInstance("#" + controller, {material});
    i.Kind = 2;
    return i;
}

} // namespace

// Builds a character whose parts can be swapped: two head modules, two arm modules and a hat
// category. "head" and "armA" skin the same geometry g1, and bigQuads, at least 1, sets the size
// of "armB", which starts at x = 5.
Database ModularCharacterDatabase(int bigQuads, std::uint32_t extraCategories)
{
    Database db;
    db.Geometries = {Geometry{"g1", 0, QuadRow(1, 0.0f)},
                     Geometry{"g2", 0, QuadRow(2, 0.0f)},
                     Geometry{"g3", 0, QuadRow(bigQuads, 5.0f)}};
    db.Controllers = {RowSkin("head", "g1", 1), RowSkin("helmet", "g2", 2), RowSkin("armA", "g1", 1),
                      RowSkin("armB", "g3", bigQuads)};
    db.Materials = {Material{"m0", {}, {}, 0, {}}, Material{"m1", {}, {}, 0, {}}};

    Instance modular;
    modular.Kind = 13;
    modular.RenderingLayer = 2;
    // The writer overwrites words 0 and 1 with the category count and reference, so word 2
    // survives beside the category list.
    modular.Words[2] = extraCategories;
    // The defaults differ on purpose in kind: the first module for the head, the second for the
    // arm, and for the hat a URL that matches no module.
    modular.Categories = {
        ModularCategory{"head", std::string("#head"), {Module("head"), Module("helmet")}},
        ModularCategory{"arm", std::string("#armB"), {Module("armA", 1), Module("armB")}},
        ModularCategory{"hat", std::string("#nothing"), {Module("head")}},
    };
    Node knee;
    knee.Id = "knee";
    // The scope ids repeat the joint names used by RowSkin, which is what ties the skins to these
    // nodes.
    knee.ScopeId = "knee";
    Node hip;
    hip.Id = "hip";
    hip.ScopeId = "hip";
    hip.Children = {knee};
    Node character;
    character.Id = "character";
    character.Instances = {modular};
    VisualScene scene;
    scene.Id = "scene";
    // The skeleton stands beside the character node, not under it. Both are copied here together
    // with what they already contain.
    scene.Nodes = {hip, character};
    db.VisualScenes = {scene};
    return db;
}

} // namespace vntools::lsdb

namespace vntools::lsdb {

// Adds a two-key movement for one node. Tracks of the same length share a segment: array 0 holds
// the times 0 and lengthMs, array 1 the interleaved values of all its tracks.
void AddTranslationTrack(Database& d, const std::string& target, const std::array<float, 3>& from,
                         const std::array<float, 3>& to, std::int32_t lengthMs)
{
    constexpr std::uint16_t kTrackBytes = 12;
    AnimationSegment* segment = nullptr;
    for (AnimationSegment& s : d.Segments)
        if (s.First == 0 && s.End == lengthMs + 1 && s.Kind == 2 && s.Arrays.size() == 2)
            segment = &s;
    if (!segment) {
        // End is one past the last key time, and the search above tests for the same value. The
        // pointer is taken after push_back because growing the vector can move its segments.
        d.Segments.push_back({0, lengthMs + 1, 2, {ArrayBytes(std::vector<std::int32_t>{0, lengthMs}), {}}});
        segment = &d.Segments.back();
    }
    // The value array holds, per key, every track's three floats in turn: the new track's go
    // after each key's earlier ones, and the earlier tracks' keys grow by its size.
    std::string& values = segment->Arrays[1];
    // There are two keys, so half the array is the size of one key. With one earlier track A this
    // is 12, and the result is A0 B0 A1 B1: the new track starts at offset 12 and the stride
    // becomes 24.
    const std::size_t before = values.size() / 2;
    const std::string first = ArrayBytes(std::vector<float>{from[0], from[1], from[2]});
    const std::string last = ArrayBytes(std::vector<float>{to[0], to[1], to[2]});
    values = values.substr(0, before) + first + values.substr(before) + last;
    // Offset and stride are 16-bit fields, so one segment can hold at most 5461 tracks of 12
    // bytes.
    const auto stride = static_cast<std::uint16_t>(before + kTrackBytes);
    // Earlier tracks are recognised by their array numbers and the old stride. This has to run
    // before the new animation is added, and without it they would read their second key from the
    // wrong place.
    for (Animation& other : d.Animations)
        if (other.KeyTimeArray == 0 && other.ValueArray == 1 && other.KeyStride == before)
            other.KeyStride = stride;
    Animation a;
    a.Id = "move_" + target;
    a.Target = target;
    a.ChannelKind = 1;
    a.Components = 3;
    a.KeyTimeEncoding = 4;
    a.KeyTimeArray = 0;
    a.ValueArray = 1;
    a.ValueOffset = static_cast<std::uint16_t>(before);
    a.KeyStride = stride;
    // The clip is replaced on each call, so the length of the last added track decides it.
    d.DefaultClip = {"all", 0, lengthMs};
    d.Animations.push_back(a);
}

// Describes a colour track with four one-byte components per key, hence the stride of 4. The two
// array arguments are positions in the segment's Arrays, and the caller must add matching data
// there.
Animation MaterialColorAnimation(const std::string& id, const std::string& material, std::int32_t timesArray,
                                 std::int32_t valuesArray, bool interpolate)
{
    Animation a;
    a.Id = id;
    a.Interpolation = interpolate ? 1 : 0;
    a.KeyTimeEncoding = 4; // milliseconds
    a.KeyTimeArray = timesArray;
    a.ValueKind = 1; // colour bytes
    a.Components = 4;
    a.ValueArray = valuesArray;
    a.KeyStride = 4;
    a.Target = material;
    a.ChannelKind = 114;
    a.Parameter = std::string("__lumora_Diffuse_color");
    return a;
}

// Returns the key times as 32-bit integers and the colours as four bytes each, so two keys give
// two strings of eight bytes. The lists are packed independently and their lengths aren't
// compared.
std::pair<std::string, std::string> ColorKeyArrays(const std::vector<std::int32_t>& times,
                                                   const std::vector<std::array<std::uint8_t, 4>>& colours)
{
    std::pair<std::string, std::string> out;
    for (std::int32_t t : times) {
        char bytes[4];
        std::memcpy(bytes, &t, 4);
        out.first.append(bytes, 4);
    }
    for (const auto& c : colours)
        out.second.append(reinterpret_cast<const char*>(c.data()), 4);
    return out;
}

// Extends the all-kinds scene with a colour track and a one-component track on material "m0", and
// two curves for the "smoke" emitter.
Database ParticleTracksDatabase()
{
    Database d = EveryInstanceDatabase();
    d.DefaultClip = {"all", 0, 1000};
    const auto [times, colours] = ColorKeyArrays({0, 500}, {{255, 0, 0, 255}, {0, 0, 255, 128}});
    // Times for the float-valued tracks, packed as 32-bit integers too. The empty colour list is
    // fine because just the first string is used.
    const std::string floatTimes = ColorKeyArrays({0, 1000}, {}).first;
    std::string scales, transforms;
    PutFloats(scales, {1.0f, 3.0f});
    PutFloats(transforms, {0.0f, 0.5f});
    Animation uv;
    uv.Id = "m0-uv";
    uv.KeyTimeArray = 2;
    uv.ValueArray = 4;
    uv.Components = 1;
    uv.KeyStride = 4;
    uv.Target = "m0";
    uv.ChannelKind = 115;
    uv.HasDefaults = true;
    // PutFloats appends, so the defaults are cleared first to leave exactly these five floats, 20
    // bytes.
    uv.DefaultBytes.clear();
    PutFloats(uv.DefaultBytes, {0.0f, 0.0f, 0.0f, 1.0f, 1.0f});
    // The two curves differ in their id alone: both read the values 1 and 3 from array 3 at the
    // times in array 2.
    auto curve = [](const char* id) {
        Animation a;
        a.Id = id;
        a.KeyTimeArray = 2;
        a.ValueArray = 3;
        a.Components = 1;
        a.KeyStride = 4;
        a.Target = "smoke";
        a.ChannelKind = 32;
        return a;
    };
    d.Animations = {MaterialColorAnimation("m0-colour", "m0", 0, 1, true), uv, curve("smoke_particle_speed_scale"),
                    curve("smoke_particle_size_scale")};
    // The key data's leading word bounds the arrays an accessor may name.
    d.Segments = {{0, 1000, 5, {times, colours, floatTimes, scales, transforms}}};
    // Byte 100 of the record is byte 52 of Particle48. A size of 1 leaves the neighbouring bytes
    // as they are.
    setNimbusField(d.NimbusEmitters[0], 100, 1, 1); // speed scale over life
    setNimbusField(d.NimbusEmitters[0], 85, 1, 1);  // size scale over life
    // Gives both particle instances the animated material. Just the top-level nodes are visited,
    // which is enough because the particle instances sit there. The material is named by URL here,
    // not by index.
    for (VisualScene& scene : d.VisualScenes)
        for (Node& node : scene.Nodes)
            for (Instance& instance : node.Instances)
                if (instance.Kind == 8 || instance.Kind == 9) {
                    InstanceMaterial material;
                    material.Url = std::string("#m0");
                    instance.Materials = {material};
                }
    return d;
}

// Pairs each file name with freshly written bytes. The on-demand entries use the same content as
// their plain versions, so the two differ in how geometry or controllers are stored.
std::vector<std::pair<std::string, std::string>> SceneCorpus()
{
    Database onDemand = EveryInstanceDatabase();
    onDemand.GeometriesOnDemand = true;
    Database wide = ManyNodesDatabase(3);
    // Replaces the mesh but keeps the geometry id "quad", so the three nodes still find it. Forty
    // groups give 160 vertices and a box reaching x = 118.
    wide.Geometries[0].MeshData = QuadsMesh(40);
    Database character = ModularCharacterDatabase(3, 1);
    character.ControllersOnDemand = true;
    return {{"every_instance.lsdb", WriteDatabase(EveryInstanceDatabase())},
            {"every_instance_ondemand.lsdb", WriteDatabase(onDemand)},
            {"many_nodes.lsdb", WriteDatabase(ManyNodesDatabase(12))},
            {"wide_mesh.lsdb", WriteDatabase(wide)},
            {"animated_scene.lsdb", WriteDatabase(SampleDatabase())},
            {"levels.lsdb", WriteDatabase(LodDatabase())},
            {"morphs.lsdb", WriteDatabase(MorphDatabase(0, 0.25f, 0.25f))},
            {"modular_character.lsdb", WriteDatabase(ModularCharacterDatabase(3, 1))},
            {"modular_character_ondemand.lsdb", WriteDatabase(character)},
            {"particle_tracks.lsdb", WriteDatabase(ParticleTracksDatabase())}};
}

} // namespace vntools::lsdb
