/*
 * Asks for the model impact pool only when the object's scene node has a triangle selector;
 * otherwise requests nothing.
 */
#include "World/Objects/GameObject.h"

#include "Level/GameObjectPool.h"
#include "World/WorldScene.h"

#include "lumora/scene/node/ISceneNode.h"

void GameObject::CollectGameObjectPool(GameObjectPool& pool)
{
    lumora::scene::ISceneNode* root = m_3dObject ? m_3dObject->GetSceneNode() : nullptr;
    if (root && root->getTriangleSelector())
        pool.Request(kModelImpactMetatype, kModelImpactPool);
}
