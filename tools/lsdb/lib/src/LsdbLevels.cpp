/*
 * Builds two small databases in memory, one around level-of-detail controllers and one around
 * morph controllers, each with a scene that uses them. Well-formed entries stand beside ones whose
 * references match no id, whose counts disagree with their lists or whose bases form a loop.
 * Geometry comes from QuadsMesh, and links are either "#id" urls or positions in the database's
 * lists, so reordering a list changes what the numbers refer to.
 */
#include "vntools/LsdbLevels.h"

#include "vntools/LsdbScenes.h"

#include <cstring>

namespace vntools::lsdb {

namespace {

// The position takes bytes 0 to 11 and the normal 12 to 23; the remaining 8 bytes are left alone
// here. The stride must match the vertices QuadsMesh makes.
constexpr std::size_t VertexBytes = 32;

// Goes through memcpy because the bytes sit in a string, with no promise of float alignment. The
// caller keeps at + 4 within the data.
void addTo(std::string& data, std::size_t at, float delta)
{
    float v;
    std::memcpy(&v, data.data() + at, 4);
    v += delta;
    std::memcpy(data.data() + at, &v, 4);
}

Node NodeWith(const std::string& id, Instance instance)
{
    Node n;
    n.Id = id;
    n.Instances.push_back(std::move(instance));
    return n;
}

Instance ControllerInstance(const std::string& url)
{
    Instance i = GeometryInstance(url, {0, 0});
    i.Kind = 2;
    return i;
}

Controller LodController(const std::string& id, std::uint32_t kind, std::uint32_t levels, std::vector<float> a,
                         std::vector<float> b)
{
    Controller c;
    c.Kind = 3;
    c.Id = id;
    c.LodData = Lod{kind, levels, std::move(a), std::move(b)};
    return c;
}

Controller MorphController(const std::string& id, const std::string& base, std::uint32_t method,
                           std::vector<std::int32_t> targets, std::vector<float> weights)
{
    Controller c;
    c.Kind = 1;
    c.Id = id;
    // MorphData has to hold a value before its fields are set through the arrow.
    c.MorphData = Morph();
    c.MorphData->BaseUrl = base;
    c.MorphData->Method = method;
    c.MorphData->Targets = std::move(targets);
    c.MorphData->DefaultWeights = std::move(weights);
    return c;
}

} // namespace

// Moves the vertices by a constant and, when normal is not null, overwrites each normal with it. A
// null normal keeps those of QuadsMesh.
Mesh MovedQuadsMesh(int groups, float dx, float dy, float dz, const float normal[3])
{
    Mesh m = QuadsMesh(groups);
    for (std::size_t v = 0; v < m.VertexCount; ++v) {
        const std::size_t at = v * VertexBytes;
        addTo(m.VertexData, at, dx);
        addTo(m.VertexData, at + 4, dy);
        addTo(m.VertexData, at + 8, dz);
        if (normal != nullptr)
            std::memcpy(m.VertexData.data() + at + 12, normal, 12);
    }
    const float delta[3] = {dx, dy, dz};
    // Both corners of the box move by the same amount, so its size is kept: a dx of 10 adds 10 to
    // Box[0] and Box[3].
    for (int k = 0; k < 3; ++k) {
        m.Box[k] += delta[k];
        m.Box[k + 3] += delta[k];
    }
    return m;
}

Database LodDatabase()
{
    Database d;
    d.Geometries = {Geometry{"near", 0, QuadsMesh(2)}, Geometry{"mid", 0, QuadsMesh(1)},
                    Geometry{"far", 0, MovedQuadsMesh(1, 10, 0, 0)}};
    d.Materials = {Material{"m0", {}, {}, 0, {}}, Material{"m1", {}, {}, 0, {}}};
    // In "lod" and "lodp" each list has one entry fewer than there are levels: three levels, two
    // entries. "lodbad" claims four levels with a single entry in each.
    d.Controllers = {LodController("lod", 0, 3, {10, 100}, {1, 5}), LodController("lodp", 1, 2, {0.5f}, {0.1f}),
                     LodController("lodbad", 0, 4, {10}, {1})};

    VisualScene scene;
    scene.Id = "scene";
    Instance lodMesh;
    lodMesh.Kind = 14;
    lodMesh.Url = std::string("#lod");
    lodMesh.Entries = {GeometryInstance("#near", {0, 1}), GeometryInstance("#mid", {0}),
                       GeometryInstance("#far", {1})};
    scene.Nodes.push_back(NodeWith("lodmesh", lodMesh));

    Instance late = lodMesh;
    // The first entry names a controller that the database does not hold, and two entries stand
    // against the three levels of "#lod".
    late.Entries = {ControllerInstance("#missing"), GeometryInstance("#mid", {0})};
    scene.Nodes.push_back(NodeWith("lodlate", late));

    Instance bad = lodMesh;
    bad.Url = std::string("#lodbad");
    bad.Entries = {GeometryInstance("#near", {0, 1})};
    scene.Nodes.push_back(NodeWith("lodbad", bad));

    Instance child;
    child.Kind = 15;
    child.LodNode = {NodeWith("middle", GeometryInstance("#mid", {0}))};
    Instance lodNode;
    lodNode.Kind = 15;
    lodNode.Url = std::string("#lod");
    lodNode.LodNode = {NodeWith("coarse", GeometryInstance("#far", {0}))};
    lodNode.ExtraNodes = {NodeWith("fine", GeometryInstance("#near", {0, 1}))};
    // Copies child, so child has to be complete by this point. The three levels are thus spread
    // over LodNode, ExtraNodes and the nested instance.
    lodNode.ChildLevels = {child};
    scene.Nodes.push_back(NodeWith("lodnode", lodNode));
    d.VisualScenes = {scene};
    return d;
}

Database MorphDatabase(std::uint32_t method, float w1, float w2)
{
    Database d;
    const float up[3] = {0, 1, 0};
    const float right[3] = {1, 0, 0};
    Mesh shortMesh = QuadsMesh(2);
    // Only the second group's vertex bound and index list change; the vertex data is still that of
    // two quads.
    shortMesh.Groups[1].MaxVertex = 6;
    shortMesh.Groups[1].Indices = {0, 1, 2};
    d.Geometries = {Geometry{"base", 0, QuadsMesh(2)}, Geometry{"t1", 0, MovedQuadsMesh(2, 0, 0, 4, up)},
                    Geometry{"t2", 0, MovedQuadsMesh(2, 8, 0, 0, right)}, Geometry{"short", 0, shortMesh}};
    d.Materials = {Material{"m0", {}, {}, 0, {}}};
    // Targets are positions in Geometries: 1 is "t1", 2 is "t2" and 3 is "short". "onbase" takes
    // another morph as its base and uses method 1 whatever the argument, while "loopa" and "loopb"
    // name each other.
    d.Controllers = {MorphController("morph", "#base", method, {1, 2}, {w1, w2}),
                     MorphController("onbase", "#morph", 1, {1}, {1.0f}),
                     MorphController("badcount", "#base", method, {1, 2}, {0.5f, 0.5f}),
                     MorphController("badverts", "#base", method, {3}, {0.5f}),
                     MorphController("badbase", "#nothing", method, {1}, {0.5f}),
                     MorphController("loopa", "#loopb", method, {1}, {0.5f}),
                     MorphController("loopb", "#loopa", method, {1}, {0.5f})};
    // Index 2 is "badcount", so this line depends on the order of the list above. The count
    // becomes 1048576 against two listed targets.
    d.Controllers[2].MorphTargetCount = 1 << 20;
    VisualScene scene;
    scene.Id = "scene";
    for (const Controller& c : d.Controllers)
        scene.Nodes.push_back(NodeWith("n-" + c.Id, ControllerInstance("#" + c.Id)));
    d.VisualScenes = {scene};
    return d;
}

} // namespace vntools::lsdb
