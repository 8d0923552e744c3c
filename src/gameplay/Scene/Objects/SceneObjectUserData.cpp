/*
 * A checked downcast turns a null node, missing user data or data of another type into null.
 */
#include "Scene/Objects/SceneObjectUserData.h"

#include "lumora/scene/node/ISceneNode.h"

SceneObjectUserData* SceneObjectUserData::Of(lumora::scene::ISceneNode const* node)
{
    return node ? dynamic_cast<SceneObjectUserData*>(node->getUserData().get()) : nullptr;
}
