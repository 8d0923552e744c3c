#pragma once
// A node's children as a snapshot the caller may change the tree under: the engine's child
// list is intrusive and read-only, and the game's walks re-parent and remove nodes.
#include "lumora/scene/node/ISceneNode.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

inline std::vector<boost::intrusive_ptr<lumora::scene::ISceneNode>> ChildrenOf(lumora::scene::ISceneNode const* node)
{
    std::vector<boost::intrusive_ptr<lumora::scene::ISceneNode>> children;
    if (node)
        for (lumora::scene::ISceneNode const& child : node->getChildren())
            children.emplace_back(const_cast<lumora::scene::ISceneNode*>(&child));
    return children;
}

inline lumora::scene::ISceneNode* FirstChildOf(lumora::scene::ISceneNode const* node)
{
    return node && !node->getChildren().empty() ? const_cast<lumora::scene::ISceneNode*>(&node->getChildren().front())
                                                 : nullptr;
}
