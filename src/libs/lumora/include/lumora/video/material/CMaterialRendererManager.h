#pragma once
// The video driver's registry of material renderers, and the begin/end protocol that builds
// them. A renderer is filed under its name and a 16-bit id (the engine's id-and-name
// collection); materials and draw lists refer to it by that id.
//
// Building: beginMaterialRenderer; per technique beginTechnique, addRenderPass..., endTechnique;
// parameter declarations at any time while the renderer is open; bindings after the technique
// they address is closed; endMaterialRenderer. Closing deduces what the caller left open (types,
// value types, array sizes, missing bindings), numbers the parameters, lays out the value block,
// builds one binding table and files the renderer. What cannot be built falls back to a pink
// wireframe pass, technique or renderer.
//
// The state of a renderer under construction belongs to the calling thread, so several threads
// may build at once; each builds one renderer at a time. While a pass is under construction its
// parameter list holds construction slots (one per bindable program parameter), which the final
// binding table replaces.
#include "lumora/core/SIDedCollection.h"
#include "lumora/core/SSharedString.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/EMaterialTypes.h"
#include "lumora/video/material/IEffectSource.h"
#include "lumora/video/shader/IShader.h"
#include "lumora/video/material/SRenderPass.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumora::io {
class IReadFile;
}

namespace lumora::collada {
class CColladaFactory;
}

namespace lumora::video {

class IVideoDriver;
class CMaterialRendererManager;

namespace detail::materialrenderermanager {

struct SProperties {
    // The renderer's shared material instance; made on first request.
    boost::intrusive_ptr<CMaterial> SharedInstance;
    // Position of the renderer's first technique in every technique-map row; none until a
    // technique-map load numbers the renderers.
    std::uint32_t TechniqueMapBase = 0xFFFFFFFFu;
    // The built-in material type this renderer was built for; EMT_COUNT for none.
    std::uint16_t BuiltInType = EMT_COUNT;

    // The collection calls this right before it erases entry id.
    void onRemove(void* collection, unsigned short id);
};

using Collection = core::detail::SIDedCollection<boost::intrusive_ptr<CMaterialRenderer>, unsigned short, false,
                                                 SProperties, core::detail::sidedcollection::SValueTraits>;

} // namespace detail::materialrenderermanager

class CMaterialRendererManager : public detail::materialrenderermanager::Collection {
public:
    static constexpr std::size_t MaxNameLength = 1015;

    // A parameter or technique under construction: the address of its record; null for none.
    // Valid until the renderer is closed.
    struct STemporaryID {
        void* Pointer = nullptr;
        explicit operator bool() const { return Pointer != nullptr; }
        bool operator==(const STemporaryID&) const = default;
    };

    struct SCreationState;

    explicit CMaterialRendererManager(IVideoDriver* driver);
    // Ends a construction the destroying thread left open and cuts every renderer loose from
    // the driver, so renderers that others keep alive no longer reach it.
    ~CMaterialRendererManager();
    CMaterialRendererManager(const CMaterialRendererManager&) = delete;
    CMaterialRendererManager& operator=(const CMaterialRendererManager&) = delete;

    IVideoDriver* getDriver() const { return Driver; }

    // ---- construction ----

    // exact: use name unchanged and refuse one in use (the following endMaterialRenderer then
    // answers the existing renderer's id); otherwise derive a free name from name (or
    // "MaterialRenderer").
    bool beginMaterialRenderer(const char* name, bool exact);
    bool beginTechnique(const char* name, bool exact);
    // An empty program adds a pink wireframe pass instead and answers false.
    bool addRenderPass(const boost::intrusive_ptr<const IShader>& shader,
                       const detail::renderpass::SRenderState& passState);
    bool addRenderPass(unsigned short shaderId, const detail::renderpass::SRenderState& passState);
    bool addRenderPass(const char* shaderName, const detail::renderpass::SRenderState& passState);
    // ESPT_NONE, ESPVT_NONE and 0xFFFFFFFF ask for deduction.
    STemporaryID addParameterInternal(const core::SSharedString& name, E_SHADER_PARAMETER_TYPE type,
                                      E_SHADER_PARAMETER_VALUE_TYPE valueType, std::uint32_t arraySize,
                                      bool failIfExists);
    STemporaryID getParameterIDInternal(const core::SSharedString& name) const;
    const SShaderParameterDef* getParameterDef(STemporaryID id) const;
    STemporaryID getTechniqueID(const char* name) const;
    const STechnique* getTechnique(STemporaryID id) const;
    // True while a technique is open; otherwise logs message (when given).
    bool isCreatingTechnique(const char* message) const;

    bool bindParameter(STemporaryID parameter, E_SHADER_PARAMETER_TYPE subtype, STemporaryID technique,
                       unsigned char pass, unsigned short shaderParameterId, E_SHADER_STAGE stage);
    bool bindGlobalParameter(unsigned short globalId, E_SHADER_PARAMETER_TYPE subtype, STemporaryID technique,
                             unsigned char pass, unsigned short shaderParameterId, E_SHADER_STAGE stage);
    // The subtype is the global's type, or for a "Light" global the program parameter's type.
    bool bindGlobalParameter(unsigned short globalId, STemporaryID technique, unsigned char pass,
                             unsigned short shaderParameterId, E_SHADER_STAGE stage);

    // Null when nothing was made (no technique open, or a technique without passes).
    STemporaryID endTechnique(bool autoBind, unsigned short materialLightCount);
    // The id of the registered renderer; 0xFFFF when nothing was under construction.
    unsigned short endMaterialRenderer();

    // ---- built-in material types ----

    // Id of the renderer of a built-in type. The first request builds every missing built-in
    // at once from the effects of "./DefaultEffects.lsdb"; the placeholder type answers 0xFFFF.
    unsigned short createMaterialRenderer(E_MATERIAL_TYPE type, collada::CColladaFactory* factory = nullptr);
    // A new instance of the built-in renderer of type; empty when there is none.
    boost::intrusive_ptr<CMaterial> createMaterialInstance(E_MATERIAL_TYPE type,
                                                           collada::CColladaFactory* factory = nullptr);
    unsigned short getBuiltInRendererId(E_MATERIAL_TYPE type) const
    {
        return type < EMT_COUNT ? BuiltInRenderers[type] : 0xFFFF;
    }

    // Where every manager opens effect files: the scene database's file cache while it exists.
    // Without one no effect file opens, and each built-in type gets the placeholder renderer.
    static void setEffectSource(IEffectSource* source) { EffectSource.store(source); }
    static IEffectSource* getEffectSource() { return EffectSource.load(); }

    // The renderer's shared material instance (technique 0, the renderer's defaults), made on
    // first request; reset puts an existing one back to that state. Empty for an unknown id.
    boost::intrusive_ptr<CMaterial> getMaterialInstance(unsigned short id, bool reset);
    // Drops the renderer's shared instance when nothing but the registry uses the two.
    void clearUnusedInstance(unsigned short id);
    void clearUnusedInstances();

    // A renderer name not in the collection: base, "_" and ten random letters or digits.
    std::string getUniqueName(const char* base) const;

    // ---- technique maps ----

    // Replaces the loaded technique maps with those of the file (opened through the device's
    // file system) and turns the driver's current map off. False when the file cannot be
    // read as technique maps or an error was logged; what could be read is loaded all the same.
    bool loadMaterialTechniqueMaps(const char* fileName, collada::CColladaFactory* factory);
    bool loadMaterialTechniqueMaps(const boost::intrusive_ptr<io::IReadFile>& file, collada::CColladaFactory* factory);
    // Id of a map name (kind 0) or group name (kind 1); -1 when absent. Nothing is interned.
    int getNameID(const char* name, int kind) const;
    const char* getMapName(std::uint32_t map) const;
    const char* getGroupName(std::uint32_t group) const;
    std::uint32_t getMapCount() const { return static_cast<std::uint32_t>(TechniqueMaps.MapNames.size()); }
    std::uint32_t getGroupCount() const { return static_cast<std::uint32_t>(TechniqueMaps.GroupNames.size()); }
    std::uint32_t getTechniqueTotal() const { return TechniqueTotal; }
    // The rows of one map, indexed by group: row[renderer base + technique] is the technique to
    // draw with; a null row leaves materials of that group alone. Null for an unknown map.
    const unsigned char* const* getTechniqueMap(std::uint32_t map) const;

    boost::intrusive_ptr<IShader> createPinkWireFrameShader();
    void createPinkWireFrameRenderPass();
    STemporaryID createPinkWireFrameTechnique(const char* name);
    boost::intrusive_ptr<CMaterialRenderer> createPinkWireFrameMaterialRenderer(const char* name);
    // What an effect becomes for driver when it cannot be built: on a null driver the one-pass
    // "NULL" renderer (every effect there), otherwise "Material PinkWireFrame".
    boost::intrusive_ptr<CMaterialRenderer> createPlaceholderMaterialRenderer(IVideoDriver* driver);

    class CMaterialTechniqueMapLoadState;

private:
    struct SParameterRecord;

    // The loaded technique maps.
    struct STechniqueMapTables {
        std::vector<const unsigned char*> Rows; // map * group count + group
        std::vector<unsigned char> Bytes;
        std::vector<const char*> MapNames;
        std::vector<const char*> GroupNames;
    };

    SCreationState* state() const;
    void clearCreationState();
    bool bindParameter(const SShaderParameterDef* definition, unsigned short globalId, E_SHADER_PARAMETER_TYPE subtype,
                       const STechnique& technique, SRenderPass& pass, unsigned short shaderParameterId,
                       E_SHADER_STAGE stage);
    unsigned short autoAddAndBindParameter(const STechnique& technique, SRenderPass& pass,
                                           unsigned short shaderParameterId, E_SHADER_STAGE stage,
                                           unsigned short lightsSoFar, unsigned short materialLightCount);

    IVideoDriver* Driver;
    // Ids of the renderers built for the built-in material types; 0xFFFF while not built.
    unsigned short BuiltInRenderers[EMT_COUNT];
    // Technique-map and group names to ids, in order of first appearance.
    std::map<std::string, std::uint32_t> MapIds;
    std::map<std::string, std::uint32_t> GroupIds;
    std::uint32_t TechniqueTotal = 0;
    STechniqueMapTables TechniqueMaps;

    static std::atomic<IEffectSource*> EffectSource;

    friend struct detail::materialrenderermanager::SProperties;
};

} // namespace lumora::video
