#pragma once
// Makes scene nodes by type code or type name and names the types it can make. The scene
// manager asks its factories from the last registered to the first.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/scene/node/ESceneNodeTypes.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::scene {

class ISceneNode;

class ISceneNodeFactory : public IReferenceCounted {
public:
    // Null when the factory cannot make the type; a node made is added to parent when given.
    virtual boost::intrusive_ptr<ISceneNode> addSceneNode(E_SCENE_NODE_TYPE type, ISceneNode* parent) = 0;
    virtual boost::intrusive_ptr<ISceneNode> addSceneNode(const char* typeName, ISceneNode* parent) = 0;
    virtual unsigned getCreatableSceneNodeTypeCount() const = 0;
    // ESNT_UNKNOWN out of range.
    virtual E_SCENE_NODE_TYPE getCreateableSceneNodeType(unsigned index) const = 0;
    // Null out of range or for a type the factory does not know.
    virtual const char* getCreateableSceneNodeTypeName(unsigned index) const = 0;
    virtual const char* getCreateableSceneNodeTypeName(E_SCENE_NODE_TYPE type) const = 0;
};

} // namespace lumora::scene
