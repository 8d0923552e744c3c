// Feeds arbitrary bytes as a scene file to a scene manager over a null driver: nodes of every
// type the default factory makes, their attributes, materials and user-data blocks, unknown
// elements and deep nesting. Each input loads into an emptied scene.
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vnf/io/Fs.h"

#include <cstdint>
#include <vector>

namespace {

using namespace lumora;

// One scene manager for the whole run; it stays reachable until exit.
struct Fixture {
    Fixture()
    {
        driver = new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
        fileSystem = new io::CVnfFileSystem(fs);
        manager = new scene::CSceneManager(driver, fileSystem, new scene::CSceneGraphCuller(), nullptr, nullptr,
                                           nullptr);
    }
    vnf::Fs fs;
    boost::intrusive_ptr<video::IVideoDriver> driver;
    boost::intrusive_ptr<io::IFileSystem> fileSystem;
    boost::intrusive_ptr<scene::CSceneManager> manager;
};

Fixture& fixture()
{
    static Fixture* f = new Fixture();
    return *f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    std::vector<char> bytes(data, data + size);
    boost::intrusive_ptr<io::IReadFile> file(
        new io::CMemoryReadFile(bytes.data(), static_cast<long>(bytes.size()), "fuzz.scene", false, false));
    f.manager->loadScene(file, nullptr);
    // Walk what was made, then start the next input from an empty scene.
    std::vector<boost::intrusive_ptr<scene::ISceneNode>> all;
    f.manager->getSceneNodesFromType(scene::ESNT_ANY, all);
    volatile std::size_t sink = all.size();
    (void)sink;
    all.clear();
    f.manager->clear();
    f.manager->setActiveCamera(nullptr);
    return 0;
}
