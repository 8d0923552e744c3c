#pragma once
// A material renderer: an effect of up to eight named techniques, each an ordered run of render
// passes, with the parameter definitions its passes' programs are bound to and a block of
// default values for them. Materials are instances of a renderer: they pick a technique and
// hold their own copy of the value block.
//
// A renderer is built once (through the renderer manager's construction calls) and its shape
// never changes afterwards; only the default values and the passes' render states may. All it
// owns lives in one block behind the object: technique records, definitions, the value block,
// one hash word per technique, the passes, the binding lists and the name. Each area starts at
// a max_align_t boundary so the pointer-bearing records are aligned on every platform; values
// are read through memcpy, so the value block itself needs no alignment.
//
// Binding lists of a pass: one 16-bit entry per bindable program parameter (vertex stage first,
// each stage from its automatic count up), a renderer parameter id or a global parameter id
// with bit 15 set; 0xFFFF names nothing (a program parameter that stayed unbound). Behind the
// list, one binding pair per entry: plain renderer bindings, then texture and light bindings,
// then global bindings.
#include "lumora/core/ISharedMemoryBlockHeader.h"
#include "lumora/core/SSharedString.h"
#include "lumora/video/material/IMaterialParameters.h"
#include "lumora/video/shader/IShader.h"
#include "lumora/video/material/SRenderPass.h"
#include "lumora/video/shader/SShaderParameterDef.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <list>

namespace lumora::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace lumora::io

namespace lumora::video {

class IVideoDriver;
class CMaterialRenderer;

// A technique as the builder hands it over: its name and its passes.
struct STechnique {
    core::SSharedString Name;
    unsigned char PassCount = 0;
    SRenderPass* Passes = nullptr;
};

namespace detail::material_renderer_manager {
// Closed techniques in closing order.
using STechniqueList = std::list<STechnique>;
} // namespace detail::material_renderer_manager

class CMaterialRenderer
    : public detail::IMaterialParameters<CMaterialRenderer, ISharedMemoryBlockHeader<CMaterialRenderer>> {
public:
    // The Flash player's effect draws with nine techniques. A material's dirty bytes have bits
    // for the first eight only; the techniques past them count as always dirty.
    static constexpr unsigned char MaxTechniqueCount = 16;
    static constexpr unsigned char DirtyBitCount = 8;
    static constexpr std::uint16_t GlobalBit = 0x8000u;
    static constexpr std::uint16_t NoBinding = 0xFFFFu;

    struct STechniqueRecord {
        core::SSharedString Name;
        unsigned char PassCount = 0;
        SRenderPass* FirstPass = nullptr;
    };

    // parameters: parameterCount definitions whose index already holds its value-block offset.
    // bindings: the parameter lists of every pass that has one, in technique and pass order.
    static boost::intrusive_ptr<CMaterialRenderer>
    allocate(IVideoDriver* driver, unsigned short id, const char* name,
             const detail::material_renderer_manager::STechniqueList& techniques, unsigned short parameterCount,
             const SShaderParameterDef* const* parameters, std::uint32_t valueBlockSize,
             unsigned short bindingCount, const std::uint16_t* bindings);

    CMaterialRenderer(const CMaterialRenderer&) = delete;
    CMaterialRenderer& operator=(const CMaterialRenderer&) = delete;
    ~CMaterialRenderer();

    // Look-ups answer 255 / 0xFFFF for "none"; names that were never interned match nothing
    // and are not interned by the look-up.
    unsigned char getTechniqueID(const char* name) const;
    unsigned short getParameterID(const char* name, unsigned short start = 0) const;
    // lenient: the texture-like types (Texture, Framebuffer Color, Framebuffer Depth) match each other.
    unsigned short getParameterID(E_SHADER_PARAMETER_TYPE type, unsigned short start, bool lenient) const;
    // Searches the binding list of one pass over the stages [firstStage, endStage); the answer is
    // the entry as stored (bit 15 for a global parameter).
    unsigned short getParameterID(unsigned char technique, unsigned char pass, E_SHADER_STAGE firstStage,
                                  E_SHADER_STAGE endStage, E_SHADER_PARAMETER_TYPE type, bool lenient) const;
    unsigned short getParameterID(unsigned char technique, unsigned char pass, E_SHADER_STAGE firstStage,
                                  E_SHADER_STAGE endStage, const char* name) const;

    void updateRenderStateHashCode(unsigned char technique) const;
    // High 16 bits: the first pass's program id; low 16 bits: the hash of its render state.
    std::uint32_t getHashCode(unsigned char technique) const;
    void setRenderState(unsigned char technique, unsigned char pass, const detail::renderpass::SRenderState& state);
    // Distinct "Light" renderer parameters the pass binds, both stages together.
    unsigned short getBindedLightCount(unsigned char technique, unsigned char pass) const;

    void serializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options) const;
    // Reads the default values and the passes' render states; the shape stays as built.
    void deserializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options);

    IVideoDriver* getDriver() const { return Driver; }
    // The renderer manager cuts renderers loose from a driver that goes away before them.
    void setDriver(IVideoDriver* driver) { Driver = driver; }
    const char* getName() const { return Name; }
    unsigned short getID() const { return ID; }
    unsigned short getParameterCount() const { return ParameterCount; }
    unsigned char getTechniqueCount() const { return TechniqueCount; }
    std::uint32_t getValueBlockSize() const { return ValueBlockSize; }
    const STechniqueRecord& getTechnique(unsigned char technique) const { return Techniques[technique]; }
    SRenderPass& getRenderPass(unsigned char technique, unsigned char pass) const
    {
        return Techniques[technique].FirstPass[pass];
    }
    std::uint32_t getHashCodeWord(unsigned char technique) const { return HashCodes[technique]; }

    // Hooks of the value access.
    const SShaderParameterDef* getParameterDef(unsigned short id) const
    {
        return id < ParameterCount ? &ParameterDefs[id] : nullptr;
    }
    unsigned char* getParameterBlock() const { return Values; }
    void setDirty() {}
    template <class F>
    void forEachParameterId(F&& f) const
    {
        for (unsigned short id = 0; id < ParameterCount; ++id)
            f(id);
    }

    // Entries of a pass's binding list that belong to a stage of its program.
    static unsigned short getBindableParameterCount(const IShader* shader, E_SHADER_STAGE stage);
    static unsigned short getBindableParameterCount(const IShader* shader);

private:
    CMaterialRenderer() = default;

    const SShaderParameterDef* resolve(std::uint16_t entry) const;

    IVideoDriver* Driver = nullptr;
    const char* Name = nullptr;
    unsigned short ID = 0xFFFF;
    unsigned short ParameterCount = 0;
    unsigned char TechniqueCount = 0;
    std::uint32_t ValueBlockSize = 0;
    STechniqueRecord* Techniques = nullptr;
    SRenderPass* Passes = nullptr;
    unsigned PassCount = 0;
    SShaderParameterDef* ParameterDefs = nullptr;
    unsigned char* Values = nullptr;
    std::uint32_t* HashCodes = nullptr;
};

} // namespace lumora::video
