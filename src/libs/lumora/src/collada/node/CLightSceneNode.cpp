/*
 * Fills a driver light from a light record during construction. Intensity and specular colour are
 * set for every type, then the type decides the other colours, the attenuation and the cone. The
 * recalculation comes last, once all values are in place.
 */
#include "lumora/collada/node/CLightSceneNode.h"

#include "lumora/collada/file/CColladaDatabase.h"

namespace lumora::collada {

CLightSceneNode::CLightSceneNode(const CColladaDatabase& database, const SLight& light)
    : scene::CLightSceneNode(false), collada::IObject(database, database.text(light.Id)), Record(&light)
{
    video::CLight& l = *Light;
    l.setIntensity(light.Intensity);
    // Scales the components from 0..255 to 0..1, so 51 becomes 0.2.
    const video::SColorf c(light.Color[0] / 255.0f, light.Color[1] / 255.0f, light.Color[2] / 255.0f,
                           light.Color[3] / 255.0f);
    l.setSpecularColor(c);
    // A point or spot record whose parameter block is missing or runs past the file keeps
    // the default attenuation and cone instead of reading outside the image.
    const std::span<const float> attenuation = database.get(light.Parameters, 3);
    // This reads the same block as the line above, only longer: three attenuation values, then
    // inner angle, outer angle and falloff. If only three can be read, a spot gets its attenuation
    // but keeps the default cone.
    const std::span<const float> spot = database.get(light.Parameters, 6);
    switch (light.Type) {
    case SLight::ELT_AMBIENT:
        l.setType(video::ELT_AMBIENT);
        l.setAmbientColor(c);
        l.setDiffuseColor(video::SColorf(0.0f, 0.0f, 0.0f, 0.0f));
        // Clears the specular colour set before the switch, so an ambient light contributes
        // through its ambient colour alone.
        l.setSpecularColor(video::SColorf(0.0f, 0.0f, 0.0f, 0.0f));
        break;
    case SLight::ELT_POINT:
    case SLight::ELT_SPOT:
        l.setType(light.Type == SLight::ELT_POINT ? video::ELT_POINT : video::ELT_SPOT);
        l.setDiffuseColor(c);
        if (attenuation.size() == 3)
            l.setAttenuation(core::vector3df(attenuation[0], attenuation[1], attenuation[2]));
        if (light.Type == SLight::ELT_SPOT && spot.size() == 6) {
            l.setInnerConeAngle(spot[3]);
            l.setOuterConeAngle(spot[4]);
            l.setFalloff(spot[5]);
        }
        break;
    case SLight::ELT_DIRECTIONAL:
        l.setType(video::ELT_DIRECTIONAL);
        l.setDiffuseColor(c);
        break;
    // An unknown type keeps the light's default type and diffuse colour.
    default:
        break;
    }
    doLightRecalc();
}

CLightSceneNode::~CLightSceneNode() { releaseDatabase(); }

} // namespace lumora::collada
