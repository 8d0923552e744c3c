/*
 * Places a light in the scene tree and hands it to the driver when the node is rendered. The
 * light's source is attached to the node's absolute matrix, so the light follows the node without
 * being copied each frame. The bounding box and culling type are derived from the light's type and
 * radius by doLightRecalc. RememberedType records the type they were made for, and getBoundingBox
 * repeats the work when the light's type has changed since.
 */
#include "lumora/scene/special/CLightSceneNode.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"

#include <limits>

namespace lumora::scene {

namespace {

constexpr float Largest = std::numeric_limits<float>::max();

// The minimum lies above the maximum, so the box holds no point until doLightRecalc sets a real
// one.
const core::aabbox3df EmptyBox(Largest, Largest, Largest, -Largest, -Largest, -Largest);

} // namespace

CLightSceneNode::CLightSceneNode(bool)
    : ISceneNode(-1, core::vector3df(0.0f, 0.0f, 0.0f), core::quaternion(), core::vector3df(1.0f, 1.0f, 1.0f)),
      Light(video::CLight::allocate(&Source)),
      RememberedType(static_cast<std::uint16_t>(Light->getType())),
      Box(EmptyBox)
{
    Source->attach(&AbsoluteTransformation);
    doLightRecalc();
}

CLightSceneNode::CLightSceneNode(int id, const core::vector3df& position, const video::SColorf& color, float radius)
    : ISceneNode(id, position, core::quaternion(), core::vector3df(1.0f, 1.0f, 1.0f)),
      Light(video::CLight::allocate(&Source)),
      RememberedType(static_cast<std::uint16_t>(Light->getType())),
      Box(EmptyBox)
{
    Source->attach(&AbsoluteTransformation);
    Light->setRadius(radius);
    Light->setDiffuseColor(color);
    // The highlight is a lightened diffuse colour: a component of 0 becomes 0.3, 0.5 becomes 0.65
    // and 1 stays 1.
    Light->setSpecularColor(video::SColorf(0.3f + 0.7f * color.r, 0.3f + 0.7f * color.g, 0.3f + 0.7f * color.b,
                                           0.3f + 0.7f * color.a));
    doLightRecalc();
}

CLightSceneNode::CLightSceneNode(const CLightSceneNode& other)
    : ISceneNode(-1, core::vector3df(0.0f, 0.0f, 0.0f), core::quaternion(), core::vector3df(1.0f, 1.0f, 1.0f)),
      Light(other.Light->clone(&Source)),
      RememberedType(static_cast<std::uint16_t>(Light->getType())),
      Box(other.Box),
      CullingType(other.CullingType)
{
    Source->attach(&AbsoluteTransformation);
    cloneMembers(&other);
}

CLightSceneNode::~CLightSceneNode()
{
    // Someone else (a material, the global parameters) still shows this light: it keeps the
    // node's last place.
    if (Light && Light->getReferenceCount() > 1)
        Source->detach();
}

boost::intrusive_ptr<ISceneNode> CLightSceneNode::clone() const
{
    return boost::intrusive_ptr<ISceneNode>(new CLightSceneNode(*this));
}

void CLightSceneNode::doLightRecalc()
{
    switch (Light->getType()) {
    case video::ELT_POINT:
    case video::ELT_SPOT: {
        const float radius = Light->getRadius();
        // The largest float stands for unlimited reach: no finite box would do, so culling is
        // switched off and Box keeps its former value.
        if (radius == Largest) {
            setAutomaticCulling(nullptr, EAC_OFF);
            break;
        }
        // The box must hold the whole reach: radius squared over two falls short of the
        // radius itself below 2.
        float e = radius * radius * 0.5f;
        // A radius of 4 gives 8 and is kept; a radius of 1 gives 0.5 and is raised to 1.
        if (e < radius)
            e = radius;
        Box = core::aabbox3df(-e, -e, -e, e, e, e);
        setAutomaticCulling(nullptr, EAC_BOX);
        break;
    }
    case video::ELT_DIRECTIONAL:
        // A directional light has no place of its own, so the box is just a point and must not be
        // used to cull it.
        Box = core::aabbox3df(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        setAutomaticCulling(nullptr, EAC_OFF);
        break;
    default:
        break;
    }
    // Recorded for unhandled types too; otherwise getBoundingBox would run the recalculation on
    // every call.
    RememberedType = static_cast<std::uint16_t>(Light->getType());
}

const core::aabbox3df& CLightSceneNode::getBoundingBox() const
{
    // Only the type is compared. The refresh happens inside a const call and can change the
    // culling type as well as Box; the returned reference shows later changes too.
    if (RememberedType != static_cast<std::uint16_t>(Light->getType()))
        const_cast<CLightSceneNode*>(this)->doLightRecalc();
    return Box;
}

bool CLightSceneNode::onRegisterSceneNode(const void* context)
{
    if (SceneManager != nullptr)
        SceneManager->getNodeRegisterer()->registerNode(this, context, nullptr, nullptr, ESNRP_LIGHTS, nullptr,
                                                        ESNRP_NODE_LAYER);
    return true;
}

void CLightSceneNode::render(void*)
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    // Rendering draws nothing; it adds the light to the driver's dynamic lights.
    if (driver != nullptr)
        driver->addDynamicLight(Light);
}

void CLightSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}

// The pointer is ignored: one culling type serves the whole node.
void CLightSceneNode::setAutomaticCulling(const void*, E_CULLING_TYPE type)
{
    CullingType = type;
}

E_CULLING_TYPE CLightSceneNode::getAutomaticCulling(const void*) const
{
    return CullingType;
}

void CLightSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    if (out == nullptr)
        return;
    // The light's attributes go into their own group, which keeps them apart from the node's. The
    // pop must match the push, or whatever is written next would land inside the group.
    out->push("Light");
    Light->serializeAttributes(out, options);
    out->pop();
}

void CLightSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    if (in == nullptr)
        return;
    in->push("Light");
    // If this changes the light's type, the next getBoundingBox call notices and rebuilds the box.
    Light->deserializeAttributes(in, options);
    in->pop();
}

} // namespace lumora::scene
