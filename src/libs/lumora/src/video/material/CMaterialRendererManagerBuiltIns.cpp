// The renderers of the built-in material types, built from the default effects database.
#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRendererManager.h"

#include <cstring>

namespace lumora::video {

namespace {
const char* const DefaultEffectsFile = "./DefaultEffects.lsdb";
}

// Starts as null; createMaterialRenderer falls back to placeholderEffects when getEffectSource
// returns null.
std::atomic<IEffectSource*> CMaterialRendererManager::EffectSource{nullptr};

namespace {

// Without a scene database no effect file opens: each effect gets the placeholder renderer, as
// the database gives for an effect it lacks.
IEffectSource::EffectBuilder placeholderEffects()
{
    return [](IVideoDriver* driver, const char* effect) -> boost::intrusive_ptr<CMaterialRenderer> {
        os::Printer::logf(ELL_ERROR, "Effect \"%s\" not found in databease \"%s\", using pink wireframe.",
                          effect ? effect : "", "");
        CMaterialRendererManager* manager = driver != nullptr ? driver->getMaterialRendererManager() : nullptr;
        // Null is an accepted result: createMaterialRenderer passes over that type and its slot
        // stays 0xFFFF.
        return manager != nullptr ? manager->createPlaceholderMaterialRenderer(driver) : nullptr;
    };
}

} // namespace

// The first request tries to fill the slots of all built-in types, not just the one asked for, so
// later calls can answer from the table. A type that got no renderer stays 0xFFFF, and asking for
// it again repeats the build for the slots still open.
unsigned short CMaterialRendererManager::createMaterialRenderer(E_MATERIAL_TYPE type, collada::CColladaFactory* factory)
{
    // The type indexes BuiltInRenderers below, so values from EMT_COUNT up must stop here.
    if (type >= EMT_COUNT)
        return 0xFFFF;
    if (BuiltInRenderers[type] != 0xFFFF)
        return BuiltInRenderers[type];
    IEffectSource* effects = getEffectSource();
    const IEffectSource::EffectBuilder constructEffect =
        effects != nullptr ? effects->openEffectFile(DefaultEffectsFile, factory) : placeholderEffects();
    for (unsigned i = 0; i < EMT_COUNT; ++i) {
        const char* name = core::getString(static_cast<E_MATERIAL_TYPE>(i));
        if (BuiltInRenderers[i] != 0xFFFF || std::strcmp(name, "**** TODO ****") == 0)
            continue;
        boost::intrusive_ptr<CMaterialRenderer> renderer = constructEffect(Driver, name);
        if (!renderer)
            continue;
        // The id is found by the renderer's own name, which may differ from the type's name. If
        // two types end at the same id, both slots hold it and BuiltInType keeps the later one.
        const unsigned short id = getId(renderer->getName());
        if (id == 0xFFFF)
            continue;
        BuiltInRenderers[i] = id;
        getProperties(id).BuiltInType = static_cast<std::uint16_t>(i);
    }
    return BuiltInRenderers[type];
}

// Builds the renderer on demand; null means the type is out of range or ended without a renderer.
boost::intrusive_ptr<CMaterial> CMaterialRendererManager::createMaterialInstance(E_MATERIAL_TYPE type,
                                                                               collada::CColladaFactory* factory)
{
    const unsigned short id = createMaterialRenderer(type, factory);
    if (id == 0xFFFF)
        return nullptr;
    const boost::intrusive_ptr<CMaterialRenderer>& renderer = get(id);
    if (!renderer)
        return nullptr;
    return CMaterial::allocate(renderer, nullptr, 0);
}

} // namespace lumora::video
