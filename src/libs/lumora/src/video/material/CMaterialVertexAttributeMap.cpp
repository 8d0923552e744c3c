/*
 * Keeps one vertex attribute map slot for each render pass of a material renderer, in a single
 * memory block with the object itself. The allocate overloads size the block from the renderer's
 * pass count, and the constructor then builds the slots directly behind the object. After that,
 * set and get turn a (technique, pass) pair into a slot index through getSlotIndex. The object
 * holds a reference to its renderer, whose pass layout gives the slots their meaning, so that
 * layout must not change while the object is in use.
 */
#include "lumora/video/material/CMaterialVertexAttributeMap.h"

#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/driver/CVertexStreams.h"

#include <memory>
#include <new>

namespace lumora::video {

namespace {

using MapPtr = boost::intrusive_ptr<CVertexAttributeMap>;

// Rounds the object size up to the alignment of the slots: a size of 20 with alignment 8 gives (20
// + 7) / 8 * 8 = 24.
constexpr std::size_t slotsOffset()
{
    return (sizeof(CMaterialVertexAttributeMap) + alignof(MapPtr) - 1) / alignof(MapPtr) * alignof(MapPtr);
}

} // namespace

// The last technique's offset plus its own passes gives the total. For techniques of 2, 1 and 3
// passes the last one starts at 3, so the result is 3 + 3 = 6. Zero techniques must return early,
// as there is no technique 0 to measure from.
unsigned CMaterialVertexAttributeMap::totalMapCount(const CMaterialRenderer& renderer)
{
    const unsigned char count = renderer.getTechniqueCount();
    if (count == 0)
        return 0;
    // Passes lie in one array in technique order, technique 0's first.
    const SRenderPass* first = renderer.getTechnique(0).FirstPass;
    const CMaterialRenderer::STechniqueRecord& last = renderer.getTechnique(static_cast<unsigned char>(count - 1));
    return static_cast<unsigned>(last.FirstPass - first) + last.PassCount;
}

void* CMaterialVertexAttributeMap::allocateBase(const CMaterialRenderer& renderer)
{
    return ::operator new(slotsOffset() + totalMapCount(renderer) * sizeof(MapPtr));
}

// Works only in memory from allocateBase for the same renderer, since the slots are written past
// the end of the object. If maps is given, it must hold at least MapCount elements.
CMaterialVertexAttributeMap::CMaterialVertexAttributeMap(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                         const MapPtr* maps, bool deepCopy)
    : Renderer(renderer)
{
    MapCount = Renderer ? totalMapCount(*Renderer) : 0;
    Maps = reinterpret_cast<MapPtr*>(reinterpret_cast<unsigned char*>(this) + slotsOffset());
    for (unsigned i = 0; i < MapCount; ++i) {
        // Every slot is constructed, even one that stays empty, because the destructor destroys
        // all MapCount of them.
        MapPtr* slot = new (Maps + i) MapPtr();
        if (maps == nullptr || !maps[i])
            continue;
        // A deep copy gives this object its own attribute map; otherwise both holders share one,
        // and changes to it show in both.
        if (deepCopy)
            *slot = MapPtr(new CVertexAttributeMap(*maps[i]));
        else
            *slot = maps[i];
    }
}

// The slots were made with placement new, so they are released only by this loop.
CMaterialVertexAttributeMap::~CMaterialVertexAttributeMap()
{
    // The maps go first, the renderer (a member) after them.
    for (unsigned i = 0; i < MapCount; ++i)
        std::destroy_at(Maps + i);
}

boost::intrusive_ptr<CMaterialVertexAttributeMap>
CMaterialVertexAttributeMap::allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer, const MapPtr* maps,
                                      bool deepCopy)
{
    // The block size comes from the renderer, so without one there is nothing to allocate.
    if (!renderer)
        return nullptr;
    return ::new (allocateBase(*renderer)) CMaterialVertexAttributeMap(renderer, maps, deepCopy);
}

boost::intrusive_ptr<CMaterialVertexAttributeMap>
CMaterialVertexAttributeMap::allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer)
{
    return allocate(renderer, nullptr, false);
}

// Each pass gets a separate attribute map built from the same streams, so one can be changed
// without the others. Null streams leave the slots empty.
boost::intrusive_ptr<CMaterialVertexAttributeMap>
CMaterialVertexAttributeMap::allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                      const boost::intrusive_ptr<const CVertexStreams>& streams)
{
    boost::intrusive_ptr<CMaterialVertexAttributeMap> result = allocate(renderer);
    if (result && streams)
        for (unsigned i = 0; i < result->MapCount; ++i)
            result->Maps[i] = MapPtr(new CVertexAttributeMap(*streams));
    return result;
}

boost::intrusive_ptr<CMaterialVertexAttributeMap> CMaterialVertexAttributeMap::clone(bool deepCopy) const
{
    return allocate(Renderer, Maps, deepCopy);
}

// For techniques of 2, 1 and 3 passes, technique 2 pass 1 is slot 3 + 1 = 4. A technique or pass
// out of range gives -1.
int CMaterialVertexAttributeMap::getSlotIndex(unsigned char technique, unsigned char pass) const
{
    if (!Renderer || technique >= Renderer->getTechniqueCount())
        return -1;
    const CMaterialRenderer::STechniqueRecord& record = Renderer->getTechnique(technique);
    if (pass >= record.PassCount)
        return -1;
    const int index = static_cast<int>(record.FirstPass - Renderer->getTechnique(0).FirstPass) + pass;
    return index < static_cast<int>(MapCount) ? index : -1;
}

// A null map is accepted and empties the slot; false means only that the pass does not exist.
bool CMaterialVertexAttributeMap::set(unsigned char technique, unsigned char pass, const MapPtr& map)
{
    const int index = getSlotIndex(technique, pass);
    if (index < 0)
        return false;
    Maps[index] = map;
    return true;
}

// Null means either no such pass or an empty slot. The slot keeps its reference, so the pointer is
// borrowed.
const CVertexAttributeMap* CMaterialVertexAttributeMap::get(unsigned char technique, unsigned char pass) const
{
    const int index = getSlotIndex(technique, pass);
    return index < 0 ? nullptr : Maps[index].get();
}

} // namespace lumora::video
