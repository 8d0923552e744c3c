/*
 * Gathers triangles into shared arrays and groups them into batches, so that neighbouring draws
 * with the same bitmap and colour become one. Each record call appends its vertices and indices,
 * then extends the last batch or starts another. The dirty flags are set whenever the contents
 * change.
 */
#include "vecta/render/RenderCache.h"

namespace vecta {

void RenderCache::record(BitmapInfo* bitmap, vector3df const* p, vector2df const* uv, Color color, int vertexCount,
                         unsigned short const* idx, int indexCount)
{
    if (vertexCount <= 0 || indexCount < 0)
        return;
    int const firstVertex = positions.size();
    int const firstIndex = indices.size();
    positions.resize(firstVertex + vertexCount);
    uvs.resize(firstVertex + vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        positions[firstVertex + i] = p[i];
        uvs[firstVertex + i] = uv[i];
    }
    indices.resize(firstIndex + indexCount);
    if (batches.size() != 0) {
        entry& last = batches[batches.size() - 1];
        // Only the last batch is tried, which keeps the drawing order.
        if (last.bitmap == bitmap && last.color.toWord() == color.toWord()) {
            // Indices count from the first vertex of their batch: if it starts at vertex 10 and
            // the new vertices at 14, index 2 becomes 6.
            int const base = firstVertex - last.firstVertex;
            for (int i = 0; i < indexCount; ++i)
                indices[firstIndex + i] = static_cast<unsigned short>(base + idx[i]);
            last.vertexCount += vertexCount;
            last.indexCount += indexCount;
            positionsDirty = colorsDirty = true;
            return;
        }
    }
    for (int i = 0; i < indexCount; ++i)
        indices[firstIndex + i] = idx[i];
    entry e;
    e.bitmap = bitmap;
    e.color = color;
    e.transformedColor = color;
    e.firstVertex = firstVertex;
    e.vertexCount = vertexCount;
    e.firstIndex = firstIndex;
    e.indexCount = indexCount;
    batches.push_back(e);
    positionsDirty = colorsDirty = true;
}

// All arrays are emptied together, because the batches hold positions within them.
void RenderCache::clear()
{
    batches.clear();
    positions.clear();
    uvs.clear();
    vertices.clear();
    indices.clear();
    positionsDirty = colorsDirty = true;
}

} // namespace vecta
