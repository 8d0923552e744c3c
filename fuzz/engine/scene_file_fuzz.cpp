// Feeds arbitrary bytes as a scene file to a scene manager over a null driver: nodes of every
// type the default factory makes, their attributes, materials and user-data blocks, unknown
// elements and deep nesting. Each input loads into an emptied scene.
#include "ArchiveFuzz.h"
#include "EngineFuzz.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"

#include <cstdint>
#include <vector>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One scene manager for the whole run; it stays reachable until exit.
    static scene::CSceneManager* manager = [] {
        auto* m = new scene::CSceneManager(fuzzsupport::NullDriver(), fuzzsupport::FileSystem(),
                                           new scene::CSceneGraphCuller(), nullptr, nullptr, nullptr);
        m->grab();
        return m;
    }();
    manager->loadScene(fuzzsupport::MemoryFile(data, size, "fuzz.scene"), nullptr);
    // Walk what was made, then start the next input from an empty scene.
    std::vector<boost::intrusive_ptr<scene::ISceneNode>> all;
    manager->getSceneNodesFromType(scene::ESNT_ANY, all);
    volatile std::size_t sink = all.size();
    (void)sink;
    all.clear();
    manager->clear();
    manager->setActiveCamera(nullptr);
    return 0;
}
