/*
 * Builds small databases in memory and hands most of them to WriteDatabase, giving lists of file
 * name and serialized bytes. SampleDatabase, AnimationDatabase and ParametricDatabase return the
 * structured form; the corpus functions serialize those or further databases built on the spot.
 * Raw key, vertex and blend data is assembled by helpers that copy numbers byte for byte into
 * strings, so sizes, strides and offsets are kept in step by hand. Objects refer to one another by
 * name or by position in a list, and nothing here checks those references. The functions share no
 * mutable state and can be called in any order.
 */
#include "vntools/LsdbSamples.h"

#include <cstring>

namespace vntools::lsdb {

namespace {

// Appends the four bytes of each float in the machine's own byte order, so n values give a string
// of 4 * n bytes. An empty list gives an empty string.
std::string floatBytes(std::initializer_list<float> values)
{
    std::string out;
    for (float f : values) {
        char b[4];
        std::memcpy(b, &f, 4);
        out.append(b, 4);
    }
    return out;
}

// Url and File are assigned only from non-null pointers, because a std::string cannot be built
// from null; otherwise they keep their defaults. To pass a file, the layer has to be written out
// too, as the elsewhere instance does with 0.
Instance instance(std::uint32_t kind, const char* url, int layer = 0, const char* file = nullptr)
{
    Instance in;
    in.Kind = kind;
    if (url)
        in.Url = url;
    if (file)
        in.File = file;
    in.RenderingLayer = layer;
    return in;
}

} // namespace

// Objects are built as locals and copied into db, so a field must be set before its object is
// pushed or assigned; a later change to the local would not reach the database. References such as
// #quad, #stone and #rock-node have to match the names given to objects elsewhere in this
// function.
Database SampleDatabase()
{
    Database db;
    db.UpAxis = 2;
    db.SharedKeyTimes = 1;
    db.DefaultClip = {"all", 0, 1000};

    Animation move;
    move.Id = "move";
    move.Target = "root";
    move.ChannelKind = 1;
    move.KeyTimeEncoding = 3;
    move.ValueOffset = 4;
    move.KeyStride = 12;
    move.HasDefaults = true;
    move.DefaultMask = 1;
    move.DefaultCount = 3;
    // Three floats make 12 bytes, in line with DefaultCount 3 and KeyStride 12.
    move.DefaultBytes = floatBytes({1, 2, 3});
    move.Quantized = true;
    move.QuantEncoding = 1;
    move.Scales = {0.5f, 0.5f, 0.5f};
    move.Offsets = {1, 2, 3};
    db.Animations.push_back(move);
    Animation tint;
    tint.Id = "tint";
    // This track is tied to the material stone by two strings: Target repeats the material's Id
    // and Parameter repeats the ChannelName of its diffuse parameter. Renaming one side alone
    // would break the link.
    tint.Target = "stone";
    tint.ChannelKind = 114;
    tint.Parameter = "diffuse-channel";
    tint.ValueKind = 1;
    db.Animations.push_back(tint);

    // Two times of four bytes each fill the time string, and there is one list of names per time.
    // Both times are zero, so the two events coincide, and the second carries two names.
    db.Events = EventTable{4, 2, floatBytes({0, 0}), {{"step"}, {"land", "dust"}}};
    // The length is passed explicitly because the literal starts with a zero byte; built from the
    // bare pointer, the string would be empty.
    db.Segments.push_back({0, 500, 2, {std::string("\0\x0a\x14\x1e", 4), floatBytes({1, 2, 3})}});
    db.Segments.push_back({500, 1000, 2, {std::string("\0\x0a", 2)}});
    db.Clips = {{"walk", 0, 500}, {"run", 500, 1000}};

    ParametricSet set;
    set.Id = "locomotion";
    set.Libraries = {{"base", "base.lsdb"}};
    set.Clips = {{"base", "walk"}};
    set.TrackWeights = {{"upper", {{"spine", 0.5f}}}};
    set.Controllers = {{"speed", 1, {1, 2, 3, 4}, std::string(8, '\x01')}};
    Animator tree;
    tree.Kind = 2;
    tree.HasBlender = true;
    tree.BlenderKind = 1;
    tree.BlenderName = "mix";
    tree.Children = {Animator{}, Animator{}};
    set.Trees = {{"main", tree}};
    db.ParametricSets.push_back(set);

    Camera cam;
    cam.Id = "cam";
    cam.Projection = 0;
    cam.FieldOfView = 0.75f;
    db.Cameras.push_back(cam);
    Light lamp;
    lamp.Id = "lamp";
    lamp.Type = 2;
    lamp.Color = {10, 20, 30, 255};
    lamp.Intensity = 2.5f;
    lamp.Parameters = {1, 0.1f, 0.01f, 0.3f, 0.6f, 1};
    db.Lights.push_back(lamp);
    db.Images = {{"rock", "rock.png"}, {"moss", "moss.png"}};

    Effect fx;
    fx.Id = "fx";
    fx.Name = "Stone";
    Pass pass;
    pass.VertexProgram = "stone.vert";
    pass.FragmentProgram = "stone.frag";
    pass.VertexOptions = "-DSKIN";
    pass.States.BlendFactors = 0x54;
    pass.States.States1 = 1u << 19;
    pass.Bindings = {Binding{0, std::string("uTex"), 0, 1, {}, 0},
                     Binding{0, std::string("uTime"), 1, 0, std::string("Time"), 0}};
    // The technique takes a copy of pass, so its programs, states and bindings have to be complete
    // by now. Profile 0 gets a pass without programs further down.
    fx.Profiles[1].Techniques = {Technique{"default", {pass}}};
    Param tex;
    tex.Name = "tex";
    tex.Type = 13;
    tex.SamplerImages = {1, 0};
    fx.Profiles[1].NewParams = {tex};
    fx.Profiles[1].Platforms = {"HighEnd", "LowEnd"};
    fx.Profiles[1].VirtualTechniques = {"default"};
    fx.Profiles[1].MapEnabled = true;
    fx.Profiles[1].Map = {0, 0};
    Pass fixed;
    fixed.States.LineWidth = 2;
    fx.Profiles[0].Techniques = {Technique{"ff", {fixed}}};
    db.Effects.push_back(fx);

    Material stone;
    stone.Id = "stone";
    stone.Effect = 0;
    Param diffuse;
    diffuse.Name = "diffuse";
    diffuse.ChannelName = "diffuse-channel";
    diffuse.Type = 17;
    diffuse.Values = {0xFF8040FFu};
    Param sampler;
    sampler.Name = "tex";
    sampler.Type = 13;
    sampler.SamplerImages = {0, -1};
    Param technique;
    technique.Name = "technique";
    technique.Type = 22;
    technique.Technique = "shiny";
    stone.Params = {diffuse, sampler, technique};
    db.Materials.push_back(stone);

    Mesh mesh;
    mesh.Interleaved = 1;
    mesh.VertexCount = 4;
    mesh.Sources = {Source{12, 0, 6, 3, std::array<float, 6>{1, 1, 1, 0, 0, 0}}};
    // Twelve floats are three per vertex for a VertexCount of 4, which is 48 bytes. Adding a
    // vertex means changing the count, this data and the range in the group below.
    mesh.VertexData = floatBytes({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    Group quad;
    quad.MinVertex = 0;
    quad.MaxVertex = 3;
    quad.TexCoord[0] = 0;
    // Two triangles share the diagonal from vertex 0 to vertex 2. The indices stay within
    // MinVertex 0 and MaxVertex 3.
    quad.Indices = {0, 1, 2, 0, 2, 3};
    mesh.Groups = {quad};
    // The quad spans 0 to 1 in x and y and lies in the plane z = 0, so just the upper x and y
    // bounds are set.
    mesh.Box[3] = mesh.Box[4] = 1;
    db.Geometries.push_back({"quad", 0, mesh});
    db.Geometries.push_back({"spline", 1, {}});

    Controller skin;
    skin.Kind = 0;
    skin.Id = "skin";
    Skin s;
    s.Source = "#quad";
    s.Joints = {"root", "arm"};
    // Sixteen floats for each of the two joints give 32. JointBoxes likewise holds six floats per
    // joint, 12 in total.
    s.InverseBindMatrices.assign(32, 0.0f);
    s.WeightVertexCount = 4;
    s.MaxInfluences = 1;
    // Adds one influence per vertex, matching MaxInfluences 1: a four-byte zero followed by the
    // weight 1.0f. Four vertices at 8 bytes each give 32 bytes, so the loop bound has to follow
    // WeightVertexCount.
    for (int v = 0; v < 4; ++v)
        s.Weights += std::string("\0\0\0\0", 4) + floatBytes({1});
    s.JointBoxes = {0, 0, 0, 1, 1, 1, 0, 0, 0, 2, 2, 2};
    skin.SkinData = s;
    Controller morph;
    morph.Kind = 1;
    morph.Id = "morph";
    morph.MorphData = Morph{std::string("#quad"), 0, {0, 7}, {0.25f, 0.75f}};
    Controller lod;
    lod.Kind = 3;
    lod.Id = "lod";
    lod.LodData = Lod{0, 3, {10, 20}, {15, 25}};
    db.Controllers = {skin, morph, lod};

    Emitter sparks;
    sparks.Id = "sparks";
    sparks.RenderKind = 0;
    sparks.SpriteFlags = 2;
    sparks.AxisA[1] = 1;
    Emitter rocks;
    rocks.Id = "rocks";
    rocks.RenderKind = 2;
    rocks.NodeUrl = "#rock-node";
    db.Emitters = {sparks, rocks};
    NimbusEmitter smoke;
    smoke.Id = "smoke";
    smoke.Flags = 1;
    smoke.NodeUrl = "#rock-node";
    NimbusEmitter mist;
    mist.Id = "mist";
    mist.Mode = 2;
    db.NimbusEmitters = {smoke, mist};
    Force gravity;
    gravity.Id = "gravity";
    gravity.Kind = 0;
    gravity.Relative = 1;
    gravity.Parameters = {0, 0xC11CCCCDu, 0};
    db.Forces.push_back(gravity);
    Coronas glow;
    glow.Id = "glow";
    glow.Name = "Glow";
    glow.Width = 2;
    glow.Height = 3;
    db.CoronasList.push_back(glow);

    Node root;
    root.Id = "root";
    root.Name = "Root";
    root.ScopeId = "scope-root";
    root.Position[0] = 5;
    root.UserProperty = "prop=1";
    Instance geo;
    geo.Kind = 3;
    geo.Url = "#quad";
    geo.RenderingLayer = 2;
    // The list needs an element before Materials[0] can be written to.
    geo.Materials.resize(1);
    geo.Materials[0].Url = "#stone";
    geo.Materials[0].Bindings[1] = {{"default", 1, std::string(8, '\0')}};
    Instance cameraInstance = instance(1, "#cam");
    Instance lightInstance = instance(4, "#lamp", 3);
    // No object in this database is called nothing. The light instance comes after this one in
    // root's list, so a reader has to get past an unresolved reference to reach it.
    Instance ignored = instance(5, "#nothing");
    root.Instances = {geo, cameraInstance, ignored, lightInstance};
    Node rock;
    rock.Id = "rock-node";
    Instance rockGeo = instance(3, "#quad");
    rock.Instances = {rockGeo};
    Node board;
    board.Id = "board";
    board.Billboard = std::array<std::uint32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8};
    Instance emitter = instance(8, "#sparks");
    emitter.Names = {"a", "b"};
    Instance forceInstance = instance(12, "#gravity");
    Instance coronasInstance = instance(11, "#glow");
    Instance modular = instance(13, nullptr);
    modular.RenderingLayer = 4;
    Instance lodMesh = instance(14, "#lod");
    lodMesh.Entries = {instance(3, "#quad"), instance(2, "#skin")};
    Instance lodNode = instance(15, "#lod");
    Node inner;
    inner.Id = "lod-inner";
    lodNode.LodNode = {inner};
    // One default node is put in first so that its Id can be set through index 0 on the next line.
    lodNode.ExtraNodes = {Node{}};
    lodNode.ExtraNodes[0].Id = "lod-extra";
    Instance other = instance(10, "#elsewhere", 0, "other.lsdb");
    board.Instances = {emitter, forceInstance, coronasInstance, modular, lodMesh, lodNode, other};
    // Children are stored by value, so rock and board must be finished before this copy, and root
    // before it goes into the scene.
    root.Children = {rock, board};
    db.VisualScenes.push_back({"main", std::string("Main"), {root}});

    db.AtlasExcluded = {"ui"};
    db.AtlasRuleCount = 1;
    db.AtlasRules = std::string(28, '\0');
    return db;
}

// Each entry pairs a file name with serialized bytes. The variants start from fresh copies of db,
// so the flag set for removable.lsdb does not carry over into ondemand.lsdb. The archive entry
// wraps a default-constructed database, not the sample.
std::vector<std::pair<std::string, std::string>> CorpusDatabases()
{
    std::vector<std::pair<std::string, std::string>> out;
    Database db = SampleDatabase();
    out.emplace_back("sample.lsdb", WriteDatabase(db));
    Database removable = db;
    removable.RemovableData = true;
    out.emplace_back("removable.lsdb", WriteDatabase(removable));
    Database demand = db;
    demand.GeometriesOnDemand = true;
    demand.ControllersOnDemand = true;
    out.emplace_back("ondemand.lsdb", WriteDatabase(demand));
    out.emplace_back("archive.lsdb", WrapInArchive(WriteDatabase(Database{})));
    return out;
}

// The tracks share five arrays in a single segment and select them by position: 0 is frames, 1 is
// values, 2 is ms, 3 is shorts, 4 is the byte string. Reordering the arrays would silently point
// the tracks at other data. There are four key times in each time array, so a track reads 4 *
// stride bytes of values: position takes 4 * 12 = 48 of the 64 bytes in values.
Database AnimationDatabase()
{
    Database db;
    auto bytes = [](const void* data, std::size_t n) { return std::string(static_cast<const char*>(data), n); };
    const std::uint16_t frames[] = {0, 3, 9, 12};
    // The value 40 appears twice, so tracks timed by this array have two keys at the same moment.
    const std::int32_t ms[] = {0, 40, 40, 400};
    const float values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Sixteen shorts are 32 bytes, exactly what the rotation track uses with four keys of stride
    // 8. Shortening the array would leave its last key without data.
    const std::int16_t shorts[] = {-3, 7, 100, -100, 0, 5, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27};
    db.Segments.push_back({0, 1000, 5,
                           {bytes(frames, sizeof frames), bytes(values, sizeof values), bytes(ms, sizeof ms),
                            bytes(shorts, sizeof shorts), std::string("\0\x05\x0a\x0f", 4)}});
    auto make = [&values](const char* id, std::int32_t kind, std::int32_t timeEncoding, std::int32_t timeArray,
                   std::int32_t valueArray, std::uint16_t stride) {
        Animation a;
        a.Id = id;
        a.Target = "node";
        a.ChannelKind = kind;
        a.KeyTimeEncoding = timeEncoding;
        a.KeyTimeArray = timeArray;
        a.ValueArray = valueArray;
        a.KeyStride = stride;
        a.HasDefaults = true;
        a.DefaultCount = 5;
        // Twenty bytes are the first five floats of values, 0 to 4, matching DefaultCount 5.
        a.DefaultBytes = std::string(reinterpret_cast<const char*>(values), 20);
        return a;
    };
    db.Animations.push_back(make("position", 1, 3, 0, 1, 12));
    Animation angle = make("angle", 7, 4, 2, 3, 2);
    angle.Quantized = true;
    angle.QuantEncoding = 1;
    angle.Scales = {0.01f};
    angle.Offsets = {0.5f};
    db.Animations.push_back(angle);
    Animation rotation = make("rotation", 5, 1, 4, 3, 8);
    rotation.Quantized = true;
    rotation.QuantEncoding = 0;
    rotation.Scales = {0.01f, 0.01f, 0.01f, 0.01f};
    rotation.Offsets = {0, 0, 0, 0};
    db.Animations.push_back(rotation);
    db.Animations.push_back(make("scaleY", 12, 3, 0, 1, 4));
    db.Animations.push_back(make("visible", 24, 4, 2, 1, 4));
    db.Animations.push_back(make("float", 40, 3, 0, 1, 4));
    Animation colour = make("colour", 19, 4, 2, 3, 3);
    db.Animations.push_back(colour);
    Animation param = make("param", 114, 3, 0, 1, 4);
    param.Parameter = "tint";
    param.Components = 1;
    param.DefaultCount = 3;
    param.DefaultMask = 2;
    db.Animations.push_back(param);
    Animation uv = make("uv", 116, 3, 0, 1, 4);
    // A second sampler on the same animation, with its own time array, value array and channel
    // kind: it takes its times from ms while the main track uses frames.
    Animation::Sampler turn;
    turn.KeyTimeEncoding = 4;
    turn.KeyTimeArray = 2;
    turn.ValueArray = 1;
    turn.ChannelKind = 117;
    uv.MoreSamplers = {turn};
    db.Animations.push_back(uv);
    return db;
}

namespace {

// The integer counterpart of floatBytes. They are kept apart because the same literal gives
// different bytes: 1 is stored here as the integer 1, and there as the bit pattern of 1.0f.
std::string words(std::initializer_list<std::uint32_t> values)
{
    std::string out;
    for (std::uint32_t v : values) {
        char b[4];
        std::memcpy(b, &v, 4);
        out.append(b, 4);
    }
    return out;
}

// Lets a float stand in a list passed to words: bits(1) is 0x3F800000. Copying the bytes avoids
// reading a float through an integer pointer, which the language does not allow.
std::uint32_t bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Cell records over `count` cells that each list element 0.
Blob allCellsHoldZero(std::uint32_t count)
{
    Blob cells;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A record is 8 bytes: the number of elements listed, then a zero word whose place the
        // link takes. For i = 2 the link sits at 8 * 2 + 4 = 20, the second word of the third
        // record.
        cells.Bytes += words({1, 0});
        cells.Links.push_back({8 * i + 4, Blob{words({0}), {}}});
    }
    return cells;
}

// The tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1) over the box [0, 1]^3 in 2 x 2 x 2 cells:
// its coordinates at a point are (1 - x - y - z, x, y, z).
Blob unitVolumeBlock()
{
    Blob b;
    // Link offsets count bytes into these 15 words, and the words at 4, 48 and 56 are zeros that
    // the links attach to. The sums 8 + 40 and 8 + 48 are relative to the grid part, which starts
    // at byte 8 with the cell counts 2, 2, 2. Inserting a word shifts the offsets after it.
    b.Bytes = words({1, 0, 2, 2, 2, 0, 0, 0, bits(1), bits(1), bits(1), 1, 0, 0, 0});
    b.Links.push_back({4, Blob{words({0, 1, 2, 3}), {}}});
    std::string volume = words({0});
    for (int k = 0; k < 4; ++k)
        volume += floatBytes({k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f, k == 3 ? 1.0f : 0.0f});
    volume += floatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    // The three low bits of c choose a corner of the box: bit 0 is x, bit 1 is y, bit 2 is z. For
    // c = 3 the corner is (1, 1, 0) and the coordinates are (-1, 1, 1, 0); the negative one shows
    // that the corner lies outside the tetrahedron.
    for (int c = 0; c < 8; ++c) {
        const float x = static_cast<float>(c & 1), y = static_cast<float>(c >> 1 & 1), z = static_cast<float>(c >> 2 & 1);
        volume += floatBytes({1 - x - y - z, x, y, z});
    }
    b.Links.push_back({8 + 40, Blob{volume, {}}});
    b.Links.push_back({8 + 48, allCellsHoldZero(8)});
    return b;
}

// The triangle (0,0), (1,0), (0,1) over the box [0, 1]^2 in one cell, with the projection's
// six floats.
Blob unitTriangleBlock(std::uint32_t projection, std::initializer_list<float> parameters)
{
    Blob b;
    // Here the grid part starts at byte 16, after the projection and the triangle list, so its
    // links fall at 16 + 28 = 44 and 16 + 36 = 52. The 1, 1 at its start are the cell counts,
    // which is why allCellsHoldZero is called with 1.
    b.Bytes = words({projection, 0, 1, 0, 1, 1, 0, 0, bits(1), bits(1), 1, 0, 0, 0});
    b.Links.push_back({4, Blob{floatBytes(parameters), {}}});
    b.Links.push_back({12, Blob{words({1, 2, 3}), {}}});
    // After the leading word come a 3 x 3 identity and then the triangle's corners as x, y pairs:
    // (0,0), (1,0), (0,1).
    std::string element = words({0}) + floatBytes({1, 0, 0, 0, 1, 0, 0, 0, 1}) + floatBytes({0, 0, 1, 0, 0, 1});
    element += floatBytes({1, 0, 0, 0, 0, 1, -1, 1, 0, -1, 1, 0});
    b.Links.push_back({16 + 28, Blob{element, {}}});
    b.Links.push_back({16 + 36, allCellsHoldZero(1)});
    return b;
}

Animator player(float scale)
{
    Animator a;
    a.TimeScale = scale;
    return a;
}

// Takes the children by value and moves them into the node, so a caller can pass a shared list and
// keep it unchanged.
Animator blender(std::int32_t kind, const char* name, std::vector<Animator> children)
{
    Animator a;
    a.Kind = 2;
    a.HasBlender = true;
    a.BlenderKind = kind;
    a.BlenderName = name;
    a.Children = std::move(children);
    return a;
}

} // namespace

// Gives a two-node skeleton, one animated track and a parametric set whose trees refer to the
// set's other parts by Id. The library file names have to match those AnimationCorpus gives out.
Database ParametricDatabase()
{
    Node hand;
    hand.Id = "hand";
    Node hip;
    hip.Id = "hip";
    hip.Position[1] = 1;
    hip.Children.push_back(hand);
    VisualScene scene;
    scene.Id = "scene";
    scene.Nodes.push_back(hip);
    Database db;
    db.VisualScenes.push_back(scene);
    db.DefaultClip = {"all", 0, 1000};
    Animation move;
    move.Id = "move";
    move.Target = "hand";
    move.ChannelKind = 1;
    move.Components = 3;
    move.KeyTimeArray = 0;
    move.ValueArray = 1;
    db.Animations.push_back(move);
    // Two keys at 0 and 1000 with three floats each, (0, 0, 1) and (1, 0, 0). The segment ends at
    // 1001, one past the last key, while the clips end at 1000.
    db.Segments.push_back({0, 1001, 2, {words({0, 1000}), floatBytes({0, 0, 1, 1, 0, 0})}});
    db.Clips = {{"half", 0, 500}, {"full", 0, 1000}};

    ParametricSet set;
    set.Id = "blend";
    set.Libraries = {{"self", "parametric.lsdb"}, {"other", "animations.lsdb"}};
    // The name none matches no entry of Clips, so this reference has no clip behind it.
    set.Clips = {{"self", "half"}, {"self", "full"}, {"other", "walk"}, {"self", "none"}};
    set.TrackWeights = {{"arm", {{"hand", 1.0f}, {"hip", 0.5f}}}};
    ParametricSet::ControllerDesc reach;
    reach.Id = "reach";
    reach.Kind = 1;
    reach.Data = unitVolumeBlock();
    ParametricSet::ControllerDesc plane;
    plane.Id = "plane";
    plane.Data = unitTriangleBlock(0, {1, 0, 0, 0, 1, 0});
    ParametricSet::ControllerDesc aim;
    aim.Id = "aim";
    aim.Data = unitTriangleBlock(1, {0, 0, 1, 0, 1, 0});
    set.Controllers = {reach, plane, aim};
    const std::vector<Animator> four = {player(1), player(0.5f), player(2), player(1)};
    Animator snapshot;
    snapshot.Kind = 1;
    // The second argument is looked up by Id: reach, plane and aim are controllers, while arm is
    // the entry in TrackWeights. The list four is copied into two trees, and its positions 0 to 3
    // cover the corner numbers used in the volume and triangle blocks. The arm tree nests a
    // blender without children beside a snapshot and a player.
    set.Trees = {{"reach", blender(0, "reach", four)},
                 {"plane", blender(0, "plane", four)},
                 {"aim", blender(1, "aim", {})},
                 {"arm", blender(2, "arm", {blender(1, "reach", {}), snapshot, player(1)})}};
    db.ParametricSets.push_back(set);
    return db;
}

// These two names are the ones listed in the Libraries of ParametricDatabase, so the other library
// resolves only if both files keep them and stay together.
std::vector<std::pair<std::string, std::string>> AnimationCorpus()
{
    return {{"animations.lsdb", WriteDatabase(AnimationDatabase())},
            {"parametric.lsdb", WriteDatabase(ParametricDatabase())}};
}

// Writes the same three events once per time encoding, so the resulting files differ in how times
// are stored and scaled. TimeCount, the keys and the name lists must have the same length. The
// Idle clip starts and ends at 1600, which covers a clip of no length.
std::vector<std::pair<std::string, std::string>> TimelineCorpus()
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::int32_t encodings[] = {1, 3, 4};
    for (std::int32_t encoding : encodings) {
        Database db;
        db.Clips = {{"Walk", 0, 1000}, {"Run", 1000, 1600}, {"Idle", 1600, 1600}};
        EventTable e;
        e.KeyTimeEncoding = encoding;
        e.TimeCount = 3;
        const std::uint32_t keys[] = {0, 15, 30};
        for (std::uint32_t k : keys) {
            // Encoding 4 stores scaled times and the others the key itself: key 30 becomes 990
            // under encoding 4 and stays 30 under 1 and 3. Under encoding 1 a key above 255 would
            // lose its high bits.
            const std::uint32_t v = encoding == 4 ? k * 33 : k;
            const int width = encoding == 1 ? 1 : encoding == 3 ? 2 : 4;
            // Emits the lowest byte first whatever the machine's byte order. The shift binds
            // tighter than the mask, so 990 in four bytes comes out as DE 03 00 00.
            for (int b = 0; b < width; ++b)
                e.Times.push_back(static_cast<char>(v >> (8 * b) & 0xFFu));
        }
        e.Names = {{"start"}, {"step", "dust"}, {"end"}};
        db.Events = e;
        out.emplace_back("timeline" + std::to_string(encoding) + ".lsdb", WriteDatabase(db));
    }
    return out;
}

// Covers how clips and segments can line up. Most segments carry a different number as their first
// word, which makes it possible to tell whose data was loaded.
std::vector<std::pair<std::string, std::string>> StreamingCorpus()
{
    auto word = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    std::vector<std::pair<std::string, std::string>> out;
    Database chain;
    chain.DefaultClip = {"all", 0, 3000};
    // Each segment starts where the previous one ends. The walk clip spans the three of them, and
    // idle matches the middle one exactly.
    chain.Segments = {{0, 1000, 2, {word(100)}}, {1000, 2000, 2, {word(101)}}, {2000, 3000, 2, {word(102)}}};
    chain.Clips = {{"walk", 0, 3000}, {"idle", 1000, 2000}};
    out.emplace_back("chain.lsdb", WriteDatabase(chain));
    // One segment; the clip's end is the segment's end.
    Database one;
    one.DefaultClip = {"all", 0, 500};
    one.Segments = {{0, 500, 2, {word(7), floatBytes({1, 2, 3, 4})}}};
    one.Clips = {{"only", 0, 500}};
    out.emplace_back("one_segment.lsdb", WriteDatabase(one));
    // Segments with a gap and an overlap, arrays of several sizes, clips across them, one of no
    // length and one outside every segment.
    Database uneven;
    uneven.DefaultClip = {"all", 0, 2000};
    // The gap runs from 500 to 800 and the overlap from 1100 to 1200. The third segment contains
    // an empty array, and the last has neither length nor arrays.
    uneven.Segments = {{0, 500, 2, {word(1), floatBytes({0, 1}), word(3) + word(4)}},
                       {800, 1200, 5, {floatBytes({2, 3, 4})}},
                       {1100, 2000, 2, {word(5), std::string()}},
                       {2000, 2000, 2, {}}};
    // The across clip runs from 200 to 1500, so it starts inside the first segment, crosses the
    // gap and the overlap, and ends inside the third.
    uneven.Clips = {{"across", 200, 1500}, {"still", 900, 900}, {"outside", 5000, 6000}, {"all", 0, 2000}};
    out.emplace_back("uneven.lsdb", WriteDatabase(uneven));
    // Segments and no clip library: only the default clip walks them.
    Database bare;
    bare.DefaultClip = {"all", 0, 1000};
    bare.Segments = {{0, 400, 2, {word(9)}}, {400, 1000, 2, {word(10)}}};
    out.emplace_back("no_clips.lsdb", WriteDatabase(bare));
    // The animation sample's key data in a streamed segment, its clips over it.
    Database animations = AnimationDatabase();
    animations.DefaultClip = {"all", 0, 1000};
    animations.Clips = {{"first", 0, 400}, {"rest", 400, 1000}};
    // AnimationCorpus uses this name too, for a database without these clips, so the two lists
    // need separate directories if they are written to disk.
    out.emplace_back("animations.lsdb", WriteDatabase(animations));
    return out;
}

} // namespace vntools::lsdb
