#pragma once
// A shape tessellated for one curve-flattening tolerance: per layer (sub-shape) one mesh per
// fill style and the stroke polylines, all in twips. Built by the tessellator and drawn through
// the render handler.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Matrix.h"

namespace vecta {

class BaseFillStyle;
class BaseLineStyle;
class FillStyle;
class LineStyle;
class ShapeCharacterDef;

class Mesh {
public:
    void setTriStrip(float const* points, int count);
    void setTriangles(float const* coords, int coordCount, unsigned short const* indices, int indexCount);
    void addAATriangles(float const* coords, std::uint8_t const* edgeFlags, int coordCount,
                        unsigned short const* indices, int indexCount, bool rightAngles);
    void display(BaseFillStyle const& style, float ratio) const;

    array<float> triangleStrip;
    array<float> triangleList;
    array<unsigned short> triangleIndices;
    array<float> aaTriangles;
    array<unsigned short> aaIndices;
    array<std::uint8_t> aaEdges;
    std::uint8_t aaAxisAligned = 1;
};

class LineStrip {
public:
    LineStrip(int style, float const* points, int count);
    void display(BaseLineStyle const& style, float ratio) const;

    int style = 0;
    array<float> coords;
};

class MeshSet {
public:
    struct layer {
        array<Mesh*> meshes; // by 0-based fill style, entries may be null
        array<LineStrip*> lineStrips;
    };

    MeshSet(ShapeCharacterDef const* shape, float tolerance);
    // An empty set, for tessellating outlines that are not a shape's own.
    explicit MeshSet(float tolerance) : errorTolerance(tolerance) {}
    ~MeshSet();
    MeshSet(MeshSet const&) = delete;
    MeshSet& operator=(MeshSet const&) = delete;

    void display(Matrix const& matrix, CxForm const& cxform, array<FillStyle> const& fillStyles,
                 array<LineStyle> const& lineStyles) const;

    void new_layer();
    Mesh* getMutableMesh(int fillIndex);
    void setTriStrip(int fillIndex, float const* points, int count);
    void addLineStrip(int lineIndex, float const* points, int count);

    float errorTolerance = 0;
    array<layer> layers;
};

} // namespace vecta
