/*
 * Lets mesh nodes switch their shadow caster flag and hand themselves to a culling data consumer.
 */
#include "lumora/scene/node/IMeshSceneNode.h"

#include "lumora/scene/culling/ICullingDataConsumer.h"

namespace lumora::scene {

void IMeshSceneNode::setAsShadowCaster(bool caster)
{
    setFlag(EF_SHADOW_CASTER, caster);
}

void IMeshSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}

} // namespace lumora::scene
