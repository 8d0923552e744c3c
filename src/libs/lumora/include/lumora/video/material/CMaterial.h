#pragma once
// One material instance: a counted reference to a material renderer plus the instance's own
// value for every parameter of that renderer, the technique it draws with, its dirty bits and
// cached hash codes, a name, optional user data and the scene-database root node that lists it.
//
// A material is one block: the object, the parameter block (the renderer's value block size),
// an empty render-state block, then one 32-bit hash code per technique of the renderer. Values
// are reached through the typed parameter access of the base; hash codes through memcpy, as
// the parameter block in front of them may leave them unaligned.
//
// Release rule: a material listed by its root scene node (whose list holds one reference)
// leaves the list when the last other holder lets go, and dies then. Scratch-heap copies
// (allocateProcessBufferHeap, cloneHeap) are not counted: their owner runs ~CMaterial and gives
// the memory back with core::releaseProcessBuffer on the thread that took it.
#include "lumora/core/IUserData.h"
#include "lumora/core/ISharedMemoryBlockHeader.h"
#include "lumora/core/SSharedString.h"
#include "lumora/video/material/IMaterialParameters.h"
#include "lumora/video/shader/SShaderParameterDef.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace lumora::io

namespace lumora::video {

class IMaterialOwner;

class CMaterialRenderer;

namespace detail::renderpass {
class SRenderState;
}

class CMaterial
    : public detail::IMaterialParameters<CMaterial, ISharedMemoryBlockHeader<CMaterial>> {
public:
    // Technique and dirty state. Bit t of the dirty bytes stands for technique t (t below 8);
    // a technique past the eighth has no bit and is always dirty.
    struct SStateWithoutRenderState {
        // Base technique; users may write it at any time, which marks nothing dirty.
        unsigned char Technique = 0;
        // Values used by technique t changed since the driver last committed it.
        unsigned char ParametersDirty = 0xFF;
        // Hash code t must be recomputed before it is read.
        unsigned char HashCodesDirty = 0xFF;
        // Selects one byte table of the driver's active technique map.
        unsigned char TechniqueMapSlot = 0;
    };

    // Null values stand for the renderer's default parameter block. Null without a renderer.
    static boost::intrusive_ptr<CMaterial> allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                    const char* name, SStateWithoutRenderState state,
                                                    const unsigned char* values,
                                                    const detail::renderpass::SRenderState* renderState);
    // Technique 0, everything dirty, slot 0, the renderer's defaults. The byte has no effect.
    static boost::intrusive_ptr<CMaterial> allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                    const char* name = nullptr, unsigned char unused = 0);
    // The same material in the calling thread's scratch heap, not counted; null when the heap
    // has no room.
    static CMaterial* allocateProcessBufferHeap(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                const char* name, SStateWithoutRenderState state,
                                                const unsigned char* values,
                                                const detail::renderpass::SRenderState* renderState);

    // Copies with the same technique, dirty bits, slot and values (own matrix cells, extra
    // references to textures and lights). A null name keeps this material's name.
    boost::intrusive_ptr<CMaterial> clone(const char* name = nullptr) const;
    CMaterial* cloneHeap(const char* name = nullptr) const;

    // Replaces every value with a copy of values (a block laid out like the renderer's; null
    // for the renderer's defaults).
    void init(const unsigned char* values, const detail::renderpass::SRenderState* renderState, bool dropOld);
    // Back to the renderer's defaults, technique 0, slot 0, everything dirty.
    void reset(const detail::renderpass::SRenderState* renderState);

    // The technique to draw with: the base technique mapped through the driver's active
    // technique map when one is installed and the renderer takes part in it.
    unsigned char getTechnique() const;
    // Whether the first pass of that technique blends (such materials are drawn in the
    // transparent pass); false without a renderer, the technique or a pass.
    bool firstPassBlends() const;

    static int getRenderStateBlockSize(const boost::intrusive_ptr<CMaterialRenderer>& renderer);
    // Render states live in the renderer.
    void setRenderStateInternal(unsigned char technique, unsigned char pass,
                                const detail::renderpass::SRenderState* renderState);

    void setRootSceneNode(IMaterialOwner* node) { RootSceneNode = node; }
    IMaterialOwner* getRootSceneNode() const { return RootSceneNode; }
    // Asks the root scene node to drop its list entry of this material, if it has one.
    void removeFromRootSceneNode();

    // Sort keys and ordering. Material hash code t: bits 16-31 hash the texture references of
    // technique t's first pass, bits 0-15 its other values (parameter types whose bit is set in
    // the mask left out); 0xFFFFFFFF while the effective technique has several passes. Cached
    // until a value changes.
    void updateParametersHashCode(unsigned char technique, std::uint64_t parameterMask) const;
    void updateHashCode(unsigned char technique, std::uint64_t parameterMask) const;
    std::uint32_t getHashCodeInternal(unsigned char technique) const;
    // Render states live in the renderer, which hashes them.
    void updateRenderStateHashCode(unsigned char) const {}
    // From the top: shader id, texture hash, render-state hash, value hash of the effective
    // technique.
    std::uint64_t getHashCode() const;
    // Sort keys first; equal keys fall to the pass counts and then to compare.
    bool operator<(const CMaterial& other) const;
    // Pass by pass: shader ids, texture references, then the first render-state byte, then the
    // other values. True when this material sorts first.
    bool compare(unsigned char technique, unsigned char passCount, const CMaterial& other,
                 unsigned char otherTechnique) const;
    // Whether the values the passes use are equal (parameter types in the mask left out).
    bool areParametersEqual(unsigned char technique, unsigned char passCount, const CMaterial& other,
                            unsigned char otherTechnique, std::uint64_t parameterMask) const;

    // "Name", "Material Renderer", "LSDB File", "BaseTechnique", then the values in the group
    // "Parameters". The options are not used.
    void serializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options) const;
    // Reads back "BaseTechnique" and the values.
    void deserializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options);

    const boost::intrusive_ptr<CMaterialRenderer>& getMaterialRenderer() const { return Renderer; }
    const char* getName() const { return Name.c_str(); }
    const core::SSharedString& getSharedName() const { return Name; }
    const SStateWithoutRenderState& getState() const { return State; }
    SStateWithoutRenderState& getState() { return State; }
    const boost::intrusive_ptr<IUserData>& getUserData() const { return UserData; }
    void setUserData(const boost::intrusive_ptr<IUserData>& data) { UserData = data; }

    // Hooks of the typed parameter access.
    const SShaderParameterDef* getParameterDef(unsigned short id) const;
    unsigned char* getParameterBlock() const
    {
        // The block follows the object in its allocation. Going through an integer keeps the
        // optimiser from bounding the address by the object's own size (false overflow reports).
        return reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(this) + sizeof(CMaterial));
    }
    // The driver committed technique t: its dirty bit goes, and a single-pass technique's
    // parameter hash is refreshed while the driver knows it is valid. Nothing for t >= 8.
    void unsetParametersDirty(unsigned char technique);
    void setDirty()
    {
        State.ParametersDirty = 0xFF;
        State.HashCodesDirty = 0xFF;
    }
    template <class F>
    void forEachParameterId(F&& f) const
    {
        const unsigned short count = getParameterCount();
        for (unsigned short id = 0; id < count; ++id)
            f(id);
    }

    ~CMaterial();
    CMaterial(const CMaterial&) = delete;
    CMaterial& operator=(const CMaterial&) = delete;

private:
    CMaterial(const boost::intrusive_ptr<CMaterialRenderer>& renderer, const char* name,
              SStateWithoutRenderState state, const unsigned char* values,
              const detail::renderpass::SRenderState* renderState);

    static std::size_t getBlockSize(const CMaterialRenderer& renderer);
    unsigned short getParameterCount() const;
    std::uint32_t getParameterBlockSize() const;
    std::uint64_t getSortKey(unsigned char technique) const;
    // getSortKey from the copy below while neither this material's word nor its renderer's
    // changed: sorting then reads this object's first bytes only.
    std::uint64_t getCachedSortKey(unsigned char technique) const;
    // getSortKey, and the copy kept when it may be kept.
    std::uint64_t refreshSortKey(unsigned char technique) const;
    // operator< for any pair: each key checked, refreshed when needed.
    bool lessThanAnyKey(const CMaterial& other) const;
    // getTechnique without a call when the driver has no technique map.
    unsigned char getSortTechnique() const;
    // Mask of the batch baker of the shader of technique t's first pass.
    std::uint64_t getParameterMask(unsigned char technique) const;
    std::uint32_t readHashCode(unsigned char technique) const;
    void writeHashCode(unsigned char technique, std::uint32_t code) const;

    // A sort reads the renderer, the state and the key copy of each material: they sit within
    // 24 bytes of one another, so mostly in one cache line.
    boost::intrusive_ptr<CMaterialRenderer> Renderer;
    // Reading a hash code refreshes the cache and its dirty bits.
    mutable SStateWithoutRenderState State;
    // The technique SortKey is for; 0xFF when there is no copy.
    mutable unsigned char SortKeyTechnique = 0xFF;
    mutable std::uint64_t SortKey = 0;
    // Behind the parameter block and the empty render-state block; not aligned.
    unsigned char* HashCodes = nullptr;
    core::SSharedString Name;
    boost::intrusive_ptr<IUserData> UserData;
    IMaterialOwner* RootSceneNode = nullptr;
};

// The release rule: at a count of 2 the root scene node's list lets go of its entry first.
// Holders keep intrusive_ptr<CMaterial>: a pointer to const would take the block header's plain
// release instead.
void intrusive_ptr_release(CMaterial* material);

} // namespace lumora::video
