#pragma once
// The generated character of interchangeable skinned parts (the writer's modular character)
// and the record of its modular instance.
#include "../file/DatabaseFixture.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "vntools/LsdbScenes.h"

#include <cstring>
#include <string>

namespace modulartest {

using namespace lumora;
using namespace lumora::collada;

inline vntools::lsdb::Database CharacterDatabase(int bigQuads = 3, std::uint32_t extraCategories = 1)
{
    return vntools::lsdb::ModularCharacterDatabase(bigQuads, extraCategories);
}

// The modular instance record of the "character" node.
inline const SInstanceModularSkin* ModularRecord(const CColladaDatabase& db)
{
    const SNode* node = db.getNode("character");
    if (node == nullptr)
        return nullptr;
    for (const SInstanceEntry& entry : db.get(node->Instances, node->InstanceCount))
        if (entry.Kind == EIK_MODULAR_SKIN)
            return db.get(entry.Instance.as<SInstanceModularSkin>());
    return nullptr;
}

} // namespace modulartest
