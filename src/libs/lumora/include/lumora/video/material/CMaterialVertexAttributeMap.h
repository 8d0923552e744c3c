#pragma once
// For one material renderer, the vertex attribute map of every pass of every technique: which
// vertex stream feeds each attribute that the pass's program reads. Meshes make one per mesh
// buffer and material and hand it to the driver with the material; the driver reads the map of
// the pass it draws.
//
// One shared block: the counted renderer, then one counted map pointer per pass in renderer
// order (all passes of technique 0, then of technique 1, ...); an empty slot holds null. The
// renderer's shape never changes after it is built, so the slot count is fixed for the block's
// life.
#include "lumora/core/ISharedMemoryBlockHeader.h"
#include "lumora/video/driver/CVertexAttributeMap.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {

class CMaterialRenderer;
class CVertexStreams;

class CMaterialVertexAttributeMap : public ISharedMemoryBlockHeader<CMaterialVertexAttributeMap> {
public:
    // Number of passes of all techniques together: the slot count of a map for that renderer.
    static unsigned totalMapCount(const CMaterialRenderer& renderer);

    // Every slot empty. Null without a renderer.
    static boost::intrusive_ptr<CMaterialVertexAttributeMap> allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer);
    // Every slot a new map built from the streams (each attribute names the stream that carries
    // it); empty slots when streams is null.
    static boost::intrusive_ptr<CMaterialVertexAttributeMap>
    allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
             const boost::intrusive_ptr<const CVertexStreams>& streams);

    // Slot i copies maps[i] (maps holds totalMapCount entries, or is null for all empty): a new
    // copy of the map with deepCopy, the same map with one more reference otherwise.
    static boost::intrusive_ptr<CMaterialVertexAttributeMap>
    allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
             const boost::intrusive_ptr<CVertexAttributeMap>* maps, bool deepCopy);
    ~CMaterialVertexAttributeMap();
    CMaterialVertexAttributeMap(const CMaterialVertexAttributeMap&) = delete;
    CMaterialVertexAttributeMap& operator=(const CMaterialVertexAttributeMap&) = delete;

    // A new block for the same renderer with this block's slots (copied or shared).
    boost::intrusive_ptr<CMaterialVertexAttributeMap> clone(bool deepCopy) const;

    // Replaces the slot of that pass, releasing the map it held. A technique or pass the
    // renderer does not have changes nothing and answers false.
    bool set(unsigned char technique, unsigned char pass, const boost::intrusive_ptr<CVertexAttributeMap>& map);
    // The map of that pass; null for an empty slot or a pass the renderer does not have.
    const CVertexAttributeMap* get(unsigned char technique, unsigned char pass) const;
    // Slot index of a pass, or -1 for one the renderer does not have.
    int getSlotIndex(unsigned char technique, unsigned char pass) const;

    const boost::intrusive_ptr<CMaterialRenderer>& getMaterialRenderer() const { return Renderer; }
    unsigned getMapCount() const { return MapCount; }
    const boost::intrusive_ptr<CVertexAttributeMap>* getMaps() const { return Maps; }

private:
    // Only through allocate: the slots live behind the object in the same block.
    CMaterialVertexAttributeMap(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                const boost::intrusive_ptr<CVertexAttributeMap>* maps, bool deepCopy);
    // The block for a renderer, uninitialised.
    static void* allocateBase(const CMaterialRenderer& renderer);

    boost::intrusive_ptr<CMaterialRenderer> Renderer;
    unsigned MapCount = 0;
    // Behind the object, in the same block.
    boost::intrusive_ptr<CVertexAttributeMap>* Maps = nullptr;
};

} // namespace lumora::video
