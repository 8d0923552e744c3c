/*
 * Turns a short description of parameters and techniques into a complete material renderer. Calls
 * to param() and technique() only collect data; build() then creates one program per pass, the
 * technique list and one flat binding array, and hands them to CMaterialRenderer::allocate. The
 * technique entries, passes and parameter pointers refer to memory the builder owns, so the
 * builder has to outlive that call.
 */
#pragma once
// Shared pieces of the material tests: a builder of material renderers whose passes bind every
// renderer parameter in declaration order, followed by one global parameter entry (bit 15),
// which materials must skip.
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/IShader.h"
#include "lumora/video/shader/IShaderManager.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/SRenderPass.h"

#include <boost/intrusive_ptr.hpp>

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace materialtest {

// A program whose parameters can all be bound to material values.
class BindableShader : public lumora::video::IShader {
public:
    BindableShader(unsigned short id, const char* name, std::vector<lumora::video::SShaderParameterDef> uniforms,
                   lumora::video::IVideoDriver* driver)
        : IShader(id, name, driver), Uniforms(std::move(uniforms))
    {
        // Only the vertex stage gets parameters. It points straight into the buffer of Uniforms,
        // so that vector must not grow or be replaced afterwards.
        Stages[lumora::video::ESS_VERTEX].Parameters = Uniforms.data();
        Stages[lumora::video::ESS_VERTEX].ParameterCount = static_cast<unsigned short>(Uniforms.size());
    }
    void releaseDriverSpecificResources() override {}

private:
    std::vector<lumora::video::SShaderParameterDef> Uniforms;
};

struct PassDesc {
    explicit PassDesc(unsigned short shaderId, lumora::video::detail::renderpass::SRenderState state = {})
        : ShaderId(shaderId), State(state)
    {
    }
    unsigned short ShaderId;
    lumora::video::detail::renderpass::SRenderState State;
};

class RendererBuilder {
public:
    // Bit 15 plus the value 3 in the low bits. Plain entries are parameter indices, which keep bit
    // 15 clear as long as there are fewer than 32768 parameters.
    static constexpr std::uint16_t GlobalEntry = 0x8003;

    // Returns the declaration index, the same number build() writes into the bindings. The offset
    // is the running total before this parameter, with no padding: if the first one takes 16
    // bytes, it sits at 0 and the second at 16.
    unsigned short param(const char* name, lumora::video::E_SHADER_PARAMETER_TYPE type,
                         lumora::video::E_SHADER_PARAMETER_VALUE_TYPE valueType, unsigned short arraySize = 1)
    {
        lumora::video::SShaderParameterDef d(name, type, valueType, arraySize, Size, 0xFF);
        Size += lumora::video::detail::elementSize(valueType) * arraySize;
        Defs.push_back(d);
        return static_cast<unsigned short>(Defs.size() - 1);
    }

    void technique(const char* name, std::vector<PassDesc> passes) { Techniques.push_back({name, std::move(passes)}); }

    // With register set, every program is filed in the driver's shader manager (and takes the
    // id it is filed under), so that it can hand out a batch baker.
    boost::intrusive_ptr<lumora::video::CMaterialRenderer> build(lumora::video::IVideoDriver* driver,
                                                                  const char* name = "R", unsigned short id = 0,
                                                                  bool registerShaders = false)
    {
        using namespace lumora::video;
        // One bindable program parameter per renderer parameter, plus one for the global entry.
        std::vector<SShaderParameterDef> uniforms;
        for (const SShaderParameterDef& d : Defs)
            uniforms.emplace_back(d.name, static_cast<E_SHADER_PARAMETER_TYPE>(d.type),
                                  static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(d.valueType), d.arraySize, 0u, 0xFF);
        uniforms.emplace_back("global", ESPT_CONSTANT, ESPVT_FLOAT, 1, 0u, 0xFF);

        detail::material_renderer_manager::STechniqueList list;
        std::vector<std::uint16_t> bindings;
        for (const auto& [techniqueName, passes] : Techniques) {
            // Passes are appended to the list for good, so a second build() adds new arrays and
            // leaves those of the first in place.
            Storage.emplace_back();
            for (const PassDesc& desc : passes) {
                SRenderPass p;
                // Registering dereferences the driver, so it must not be null then. Without a
                // manager the id from the description is used.
                IShaderManager* manager = registerShaders ? driver->getShaderManager() : nullptr;
                const unsigned short shaderId = manager != nullptr ? manager->getNextId() : desc.ShaderId;
                const std::string shaderName = "program" + std::to_string(shaderId);
                boost::intrusive_ptr<IShader> shader(
                    new BindableShader(shaderId, shaderName.c_str(), uniforms, manager != nullptr ? driver : nullptr));
                if (manager != nullptr)
                    manager->addShader(shader);
                p.Shader = shader;
                p.RenderState = desc.State;
                // The passes share the address of one zero member, which makes the list pointer
                // non-null.
                p.ParameterList = &HasList;
                Storage.back().push_back(p);
                // With two parameters and two passes the array becomes 0, 1, 0x8003, 0, 1, 0x8003,
                // and its count is 6.
                for (unsigned short i = 0; i < Defs.size(); ++i)
                    bindings.push_back(i);
                bindings.push_back(GlobalEntry);
            }
            STechnique t;
            t.Name = lumora::core::SSharedString(techniqueName);
            // Count and address are taken after the pass loop, because push_back may move the
            // array. The count has to fit in 8 bits.
            t.PassCount = static_cast<unsigned char>(Storage.back().size());
            t.Passes = Storage.back().data();
            list.push_back(t);
        }
        std::vector<const SShaderParameterDef*> pointers;
        for (const SShaderParameterDef& d : Defs)
            pointers.push_back(&d);
        return CMaterialRenderer::allocate(driver, id, name, list, static_cast<unsigned short>(Defs.size()),
                                           pointers.data(), Size, static_cast<unsigned short>(bindings.size()),
                                           bindings.data());
    }

private:
    struct TechniqueDesc {
        const char* Name;
        std::vector<PassDesc> Passes;
    };

    std::vector<lumora::video::SShaderParameterDef> Defs;
    std::uint32_t Size = 0;
    std::vector<TechniqueDesc> Techniques;
    // A list, since adding a technique must not move the vectors that earlier entries point into.
    std::list<std::vector<lumora::video::SRenderPass>> Storage;
    std::uint16_t HasList = 0;
};

} // namespace materialtest
