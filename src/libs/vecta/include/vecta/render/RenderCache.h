#pragma once
// Recorded textured, coloured triangles (cached text): positions in the character's own twips,
// grouped into batches of one bitmap and colour. The handler keeps a transformed, coloured copy
// of the vertices and rebuilds it when the owner marks positions or colours dirty.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/core/Transform.h"
#include "vecta/render/RenderHandler.h"

namespace vecta {

struct vector2df {
    float x = 0, y = 0;
    vector2df() = default;
    vector2df(float px, float py) : x(px), y(py) {}
};

class RenderCache {
public:
    struct entry {
        BitmapInfo* bitmap = nullptr;
        Color color;
        Color transformedColor;
        int firstVertex = 0;
        int vertexCount = 0;
        int firstIndex = 0;
        int indexCount = 0;
    };

    virtual ~RenderCache() = default;

    // Appends geometry; indices are relative to the call's first vertex. A call with the
    // bitmap and colour of the last batch extends it.
    void record(BitmapInfo* bitmap, vector3df const* positions, vector2df const* uvs, Color color, int vertexCount,
                unsigned short const* indices, int indexCount);
    void clear();

    array<entry> batches;
    array<vector3df> positions;
    array<vector2df> uvs;
    array<Vertex> vertices;
    // Each index is relative to its batch's first vertex.
    array<unsigned short> indices;
    bool invalid = false;
    bool positionsDirty = true;
    bool colorsDirty = true;
};

} // namespace vecta
