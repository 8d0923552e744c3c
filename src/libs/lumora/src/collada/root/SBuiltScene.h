#pragma once
// A whole scene being built (constructScene). The walk after construction (the root's
// updatePositionsAndBoxes) is done on each top subtree of plain groups and database mesh nodes
// without children as soon as it is attached, while its nodes are still in the cache; post-load
// then takes only the root's own step. Only for the default factory and root, on a root no one
// else holds yet, whose walk will find it moved with the matrix it has now: then nothing outside
// the construction can change the tree in between, and the attaching before the walk (skins,
// cameras, particle systems) only keeps pointers. Any top node not walked so makes post-load walk
// the whole tree as before, which gives the walked subtrees the same results again.
#include "lumora/core/aabbox3d.h"
#include "lumora/scene/node/ISceneNode.h"

#include <cstddef>
#include <cstring>

namespace lumora::collada {

class CRootSceneNode;

struct SBuiltScene {
    const CRootSceneNode* Root = nullptr;
    std::size_t Walked = 0; // top subtrees walked as they were attached
    bool Others = false;    // a top node that was not
    core::aabbox3df Box;    // the root's box gathered from the walked subtrees, in their order
};

// This thread's scene being built; Root is null when none.
SBuiltScene& builtScene();

// The root's step of the walk will mark it moved and leave its world matrix as it is now.
inline bool walkLeavesRootAsItIs(const scene::ISceneNode& root)
{
    using N = scene::ISceneNode;
    const std::uint32_t flags = root.getFlags();
    if (root.getParent() != nullptr || (flags & N::EF_COMPONENTS_CHANGED) != 0 || (flags & N::EF_TRANSFORM_CHANGED) == 0 ||
        (flags & N::EF_ANIMATION_ENABLED) == 0 || ((flags & N::EF_SKIP_WHEN_HIDDEN) != 0 && !root.isVisible()))
        return false;
    const core::matrix4& world = root.getAbsoluteTransformation();
    const core::matrix4& rest = root.getRelativeTransformation();
    return world.getDefinitelyIdentityMatrix() == rest.getDefinitelyIdentityMatrix() &&
           std::memcmp(world.pointer(), rest.pointer(), 16 * sizeof(float)) == 0;
}

} // namespace lumora::collada
