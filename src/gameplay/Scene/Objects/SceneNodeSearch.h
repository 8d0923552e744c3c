#pragma once
// Finding the nodes a game object drives in its model's tree: the first camera and the first node
// whose name starts with a prefix, in pre-order from the node given (itself included).
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"

#include <cstring>

inline lumora::scene::ICameraSceneNode* FirstCameraIn(lumora::scene::ISceneNode* node)
{
    if (!node)
        return nullptr;
    if (auto* camera = dynamic_cast<lumora::scene::ICameraSceneNode*>(node))
        return camera;
    for (lumora::scene::ISceneNode const& child : node->getChildren())
        if (lumora::scene::ICameraSceneNode* found = FirstCameraIn(const_cast<lumora::scene::ISceneNode*>(&child)))
            return found;
    return nullptr;
}

inline lumora::scene::ISceneNode* FirstNodeWithPrefix(lumora::scene::ISceneNode* node, char const* prefix)
{
    if (!node || !prefix)
        return nullptr;
    if (char const* name = node->getName(); name && std::strncmp(name, prefix, std::strlen(prefix)) == 0)
        return node;
    for (lumora::scene::ISceneNode const& child : node->getChildren())
        if (lumora::scene::ISceneNode* found = FirstNodeWithPrefix(const_cast<lumora::scene::ISceneNode*>(&child), prefix))
            return found;
    return nullptr;
}
