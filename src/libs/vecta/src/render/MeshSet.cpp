/*
 * Stores the triangles and line strips of a shape and draws them. The constructor passes the new
 * set to executeTesselate together with the shape; the adding methods work on the last layer and
 * make one if there is none. The set owns its meshes and strips. Drawing sets the matrix and
 * colour transform once, then goes through the layers in order, fills before lines, so that
 * strokes cover the fills of their own layer and are covered by later layers.
 */
#include "vecta/render/MeshSet.h"

#include "vecta/render/FillStyle.h"
#include "vecta/render/LineStyle.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/render/Tesselator.h"

namespace vecta {
namespace {

// The values must not lie inside the target array, because reserve and resize may move its
// storage.
template <class T>
void appendValues(array<T>& to, T const* values, int count)
{
    int const base = to.size();
    // A first fill takes exactly its size: large meshes are filled once, and growing by half
    // again would touch pages that are never used.
    if (base == 0 && to.capacity() < count)
        to.reserve(count);
    to.resize(base + count);
    for (int i = 0; i < count; ++i)
        to[base + i] = values[i];
}

} // namespace

// Replaces any earlier strip. The count is in points, each of which takes two floats.
void Mesh::setTriStrip(float const* points, int count)
{
    triangleStrip.clear();
    appendValues(triangleStrip, points, count * 2);
}

void Mesh::setTriangles(float const* coords, int coordCount, unsigned short const* indices, int indexCount)
{
    appendValues(triangleList, coords, coordCount);
    appendValues(triangleIndices, indices, indexCount);
}

// May be called several times for one mesh. coordCount counts floats, so there is one edge flag
// for every two of them.
void Mesh::addAATriangles(float const* coords, std::uint8_t const* edgeFlags, int coordCount,
                          unsigned short const* indices, int indexCount, bool rightAngles)
{
    // Must be taken before the coordinates are appended. Each call numbers its vertices from 0, so
    // the indices are moved up by the vertices already there: after 8 floats, which are 4
    // vertices, index 2 becomes 6.
    int const before = aaTriangles.size() / 2;
    appendValues(aaTriangles, coords, coordCount);
    appendValues(aaEdges, edgeFlags, coordCount / 2);
    int const base = aaIndices.size();
    aaIndices.resize(base + indexCount);
    for (int i = 0; i < indexCount; ++i)
        aaIndices[base + i] = static_cast<unsigned short>(indices[i] + before);
    // One call without right angles clears the flag, and later calls cannot set it again.
    aaAxisAligned = aaAxisAligned && rightAngles ? 1 : 0;
}

void Mesh::display(BaseFillStyle const& style, float ratio) const
{
    RenderHandler* handler = getRenderHandler();
    if (!handler)
        return;
    if (triangleStrip.size() >= 2) {
        style.apply(0, ratio);
        handler->drawMeshStrip(triangleStrip.data(), triangleStrip.size() / 2);
    }
    if (triangleList.size() >= 2) {
        style.apply(0, ratio);
        handler->drawTriangleList(triangleList.data(), nullptr, triangleList.size() / 2, triangleIndices.data(),
                                  triangleIndices.size());
    }
    if (aaTriangles.size() >= 2) {
        EdgeAA aa;
        // The struct only points into this mesh's own array, so the mesh must not change during
        // the draw call.
        aa.edges = aaEdges.data();
        aa.onlyWhenTransformed = aaAxisAligned != 0;
        handler->drawTriangleList(aaTriangles.data(), &aa, aaTriangles.size() / 2, aaIndices.data(), aaIndices.size());
    }
}

LineStrip::LineStrip(int styleIndex, float const* points, int count) : style(styleIndex)
{
    appendValues(coords, points, count * 2);
}

void LineStrip::display(BaseLineStyle const& lineStyle, float ratio) const
{
    RenderHandler* handler = getRenderHandler();
    if (!handler)
        return;
    lineStyle.apply(ratio);
    handler->drawLineStrip(coords.data(), coords.size() / 2);
}

MeshSet::MeshSet(ShapeCharacterDef const* shape, float tolerance) : errorTolerance(tolerance)
{
    executeTesselate(this, shape, tolerance);
}

// The layers hold plain pointers, so each mesh and strip has to be destroyed here.
MeshSet::~MeshSet()
{
    for (layer& l : layers) {
        for (Mesh* m : l.meshes)
            destroy(m);
        for (LineStrip* s : l.lineStrips)
            destroy(s);
    }
}

void MeshSet::display(Matrix const& matrix, CxForm const& cxform, array<FillStyle> const& fillStyles,
                      array<LineStyle> const& lineStyles) const
{
    RenderHandler* handler = getRenderHandler();
    if (!handler)
        return;
    handler->setMatrix(matrix);
    handler->setCxForm(cxform);
    for (layer const& l : layers) {
        for (int j = 0; j < l.meshes.size(); ++j) {
            // The position of a mesh in its layer is its fill style index. A null entry is a fill
            // with nothing to draw in this layer.
            if (l.meshes[j] && j < fillStyles.size())
                l.meshes[j]->display(fillStyles[j], 1.0f);
        }
        for (LineStrip const* s : l.lineStrips) {
            // Unlike meshes, strips carry their style index with them; one without a matching
            // style is skipped.
            if (s->style >= 0 && s->style < lineStyles.size())
                s->display(lineStyles[s->style], 1.0f);
        }
    }
}

void MeshSet::new_layer()
{
    layers.resize(layers.size() + 1);
}

// Gives the mesh of this fill in the last layer, making it on first use. Asking for index 3 in a
// layer with one mesh grows the list to four, with entries 1 and 2 left null.
Mesh* MeshSet::getMutableMesh(int fillIndex)
{
    if (layers.size() == 0)
        new_layer();
    layer& l = layers.back();
    if (fillIndex >= l.meshes.size()) {
        int const old = l.meshes.size();
        l.meshes.resize(fillIndex + 1);
        // New entries must be null, since the test below and display take any other value for a
        // mesh.
        for (int i = old; i <= fillIndex; ++i)
            l.meshes[i] = nullptr;
    }
    if (!l.meshes[fillIndex])
        l.meshes[fillIndex] = create<Mesh>();
    return l.meshes[fillIndex];
}

// A second call for the same fill in the same layer replaces the first strip.
void MeshSet::setTriStrip(int fillIndex, float const* points, int count)
{
    getMutableMesh(fillIndex)->setTriStrip(points, count);
}

void MeshSet::addLineStrip(int lineIndex, float const* points, int count)
{
    if (layers.size() == 0)
        new_layer();
    // Each call adds a strip of its own, even when the line index is already in use.
    layers.back().lineStrips.push_back(create<LineStrip>(lineIndex, points, count));
}

} // namespace vecta
