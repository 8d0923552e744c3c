/*
 * Forms the root of the scene tree and passes its attribute calls on to the manager, which stores
 * the ambient light along with the root's name and id.
 */
#include "lumora/scene/manager/CSceneManagerRootNode.h"

#include "lumora/scene/manager/CSceneManager.h"

namespace lumora::scene {

CSceneManagerRootNode::CSceneManagerRootNode(CSceneManager* manager) : CEmptySceneNode(0), Owner(manager)
{
    setName("Scene Manager Root");
    setSceneManager(manager);
}

void CSceneManagerRootNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    // Without an owner no attributes are written.
    if (Owner)
        Owner->serializeAttributes(out, options);
}

void CSceneManagerRootNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (Owner)
        Owner->deserializeAttributes(in, options);
}

} // namespace lumora::scene
