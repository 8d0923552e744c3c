/*
 * Builds a material on a given renderer and applies the settings stored in its database record.
 * Each setting name is looked up first as a renderer parameter, and only a name the renderer
 * doesn't know can choose the technique. The root goes to each parameter setter and finally to the
 * material itself.
 */
#include "lumora/collada/effect/MaterialConstruction.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/effect/EffectConstruction.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"

namespace lumora::collada {

boost::intrusive_ptr<video::CMaterial> createMaterial(const CColladaDatabase& db, video::IVideoDriver*,
                                                      const boost::intrusive_ptr<video::CMaterialRenderer>& renderer,
                                                      const SMaterial& material, CRootSceneNode* root)
{
    if (!renderer)
        return nullptr;
    boost::intrusive_ptr<video::CMaterial> instance = video::CMaterial::allocate(renderer, db.text(material.Id), 0);
    if (!instance)
        return nullptr;
    for (const SParamSetting& setting : db.get(material.Params, material.ParamCount)) {
        const char* name = db.text(setting.Name);
        if (name == nullptr)
            continue;
        const unsigned short id = renderer->getParameterID(name, 0);
        // 0xFFFF is the renderer's answer for an unknown name, so a parameter that does exist wins
        // even when the setting has the technique type.
        if (id != 0xFFFF) {
            setMaterialParameter(db, *instance, id, setting, root);
        } else if (setting.Type == SParam::EPT_TECHNIQUE) {
            // The value is a record whose second field names the technique.
            auto record = db.get(setting.Values.as<res::String>(), 2);
            const char* technique = record.size() == 2 ? db.text(record[1]) : nullptr;
            // 255 means no such technique; the state then keeps the technique it had.
            const unsigned char t = technique ? renderer->getTechniqueID(technique) : 255;
            if (t != 255)
                instance->getState().Technique = t;
        }
    }
    instance->setRootSceneNode(root);
    return instance;
}

} // namespace lumora::collada
