#pragma once
// The shader parameters whose values every material shares: dynamic lights, scene ambient
// light, fog sets, framebuffer samplers and the global uniforms scene databases declare. The
// manager is itself the ID'ed collection of their definitions (name -> 16-bit id) and the holder
// of one contiguous value block that the typed parameter access reads and writes.
//
// Invariants: a parameter's bytes are fixed at insertion and never move while it lives; removal
// never gives bytes back (later parameters go to the used end); bytes past the used end are
// zero, so a new parameter reads as zero (a matrix as the identity, a texture or light as none).
// Parameters added one after another without free holes get consecutive ids.
//
// Each entry counts its users: 1 is the collection's own hold; an entry with another count is
// in use and is not removed. Used on the rendering thread; only the collection's spin lock
// guards anything (the entry array while it grows and the property reads).
#include "lumora/core/SIDedCollection.h"
#include "lumora/video/material/IMaterialParameters.h"
#include "lumora/video/shader/SShaderParameterDef.h"

#include <cstdint>

namespace lumora::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace lumora::io

namespace lumora::video {

class IVideoDriver;
class CGlobalMaterialParameterManager;

namespace detail::globalmaterialparametermanager {

struct SEmptyBase {
};

struct SPropeties {
    std::int32_t ReferenceCount = 1;

    bool isInUse() const { return ReferenceCount != 1; }
    // The collection calls this right before it erases entry id: the values go first.
    void onRemove(void* collection, unsigned short id);
};

// A slot is live while its definition has a name; a free slot holds the default definition.
struct SValueTraits {
    static bool isEmpty(const SShaderParameterDef& def)
    {
        const char* name = def.name.c_str();
        return name == nullptr || name[0] == '\0';
    }
    static bool isInUse(const SShaderParameterDef&) { return false; }
    static void reset(SShaderParameterDef& def) { def = SShaderParameterDef(); }
};

using Collection = core::detail::SIDedCollection<SShaderParameterDef, unsigned short, false, SPropeties, SValueTraits>;

} // namespace detail::globalmaterialparametermanager

class CGlobalMaterialParameterManager
    : public detail::globalmaterialparametermanager::Collection,
      public detail::IMaterialParameters<CGlobalMaterialParameterManager,
                                         detail::globalmaterialparametermanager::SEmptyBase> {
public:
    using Collection = detail::globalmaterialparametermanager::Collection;
    using Parameters = detail::IMaterialParameters<CGlobalMaterialParameterManager,
                                                   detail::globalmaterialparametermanager::SEmptyBase>;

    explicit CGlobalMaterialParameterManager(IVideoDriver* driver);
    // Releases what the values still hold, then the block and the definitions.
    ~CGlobalMaterialParameterManager();
    CGlobalMaterialParameterManager(const CGlobalMaterialParameterManager&) = delete;
    CGlobalMaterialParameterManager& operator=(const CGlobalMaterialParameterManager&) = delete;

    // The new parameter's id, or the id of the parameter of that name if there is one (its
    // definition unchanged). 0xFFFF, with a logged reason, for an empty name, an unknown type or
    // value type, an array size of 0 or above 0xFFFF, or a full collection.
    unsigned short addParameter(const char* name, E_SHADER_PARAMETER_TYPE type, E_SHADER_PARAMETER_VALUE_TYPE valueType,
                                std::uint32_t arraySize, unsigned char subId);

    // One more or one less user of a live entry; other ids are ignored.
    void grabInternal(unsigned short id);
    void dropInternal(unsigned short id);

    // Removal skips entries in use; the first removal ends packing for good.
    bool remove(unsigned short id);
    unsigned short removeAll();
    unsigned short removeUnused();

    // Releases the matrices, textures and lights held as values; definitions stay.
    void clearParameters() { dropParameters(); }

    // Shrinks the block to the used size, while packing is allowed.
    void pack();
    void setAutoPacking(bool on);

    // Flags bit 2 in options: only the values, into the current group.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr);

    // Hooks of the typed parameter access.
    const SShaderParameterDef* getParameterDef(unsigned short id) const;
    unsigned char* getParameterBlock() const { return BlockStart; }
    void setDirty() {}
    template <class F>
    void forEachParameterId(F&& f) const
    {
        for (auto it = idBegin(); it != idEnd(); ++it)
            f(*it);
    }

    IVideoDriver* getDriver() const { return Driver; }
    std::size_t getUsedSize() const { return static_cast<std::size_t>(BlockUsedEnd - BlockStart); }
    std::size_t getCapacity() const { return static_cast<std::size_t>(BlockCapacityEnd - BlockStart); }
    bool isPackingAllowed() const { return PackingAllowed; }
    bool isPacked() const { return Packed; }
    bool isAutoPacking() const { return AutoPacking; }
    // The entry's user count (1: only the collection); 0 for an id without a live entry.
    std::int32_t getReferenceCount(unsigned short id) const;

private:
    bool isLive(unsigned short id) const;

    IVideoDriver* Driver;
    unsigned char* BlockStart = nullptr;
    unsigned char* BlockUsedEnd = nullptr;
    unsigned char* BlockCapacityEnd = nullptr;
    bool PackingAllowed = true;
    bool Packed = true;
    bool AutoPacking = true;
};

} // namespace lumora::video
